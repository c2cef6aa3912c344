/*
 * Supplies the snapshot, restore and sequence-number callbacks for pasted replacements, carrying
 * the clipboard between them as a SavedClipboardFormats that owns the copied data.
 */
#include "App/Shell/ReplacementClipboard.h"

#include <algorithm>

#include "Builtins/Clipboard/ClipboardAccess.h"

namespace vn::app {

void SavedClipboardFormats::Zero() noexcept {
    for (scripting::SavedClipboardFormat& format : formats_) {
        std::fill(format.data.begin(), format.data.end(), std::uint8_t{0});
        format.data.clear();
        format.data.shrink_to_fit();
    }
    // With the list empty, the destructor's own call to Zero after an explicit one has nothing
    // left to do.
    formats_.clear();
}

input::SharedClipboardState::Operations ReplacementClipboardOperations() {
    input::SharedClipboardState::Operations operations;
    operations.snapshot = []() -> std::unique_ptr<input::ISavedClipboard> {
        std::vector<scripting::SavedClipboardFormat> formats;
        // A busy or too large clipboard is not saved: the paste goes on and nothing is put back.
        if (scripting::SnapshotClipboard(formats) != scripting::SnapshotOutcome::Taken) return nullptr;
        return std::make_unique<SavedClipboardFormats>(std::move(formats));
    };
    // The callback receives only the interface, so the concrete type is checked first: a saved
    // clipboard of another type restores nothing and reports false.
    operations.restore = [](const input::ISavedClipboard& saved) {
        const auto* formats = dynamic_cast<const SavedClipboardFormats*>(&saved);
        return formats && scripting::RestoreClipboard(formats->Formats());
    };
    operations.sequenceNumber = [] { return scripting::CurrentClipboardSystem().SequenceNumber(); };
    return operations;
}

}  // namespace vn::app
