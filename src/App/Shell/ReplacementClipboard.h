#pragma once
// Binds the clipboard operations that autocorrect's pasted replacements share (save the user's
// clipboard before the first paste of a group, put it back after the last) to the clipboard routines
// the clipboard builtins use, so both save and restore every memory-block format the same way.
//
// Thread: main (once, before the hooks start); the bound operations run on typing threads.
#include <memory>
#include <vector>

#include "Input/TextOutput/SharedClipboardState.h"
#include "Scripting/ExecutionContext.h"

namespace vn::app {

// The clipboard as it was before a paste. May hold a password: zeroed before it is released.
class SavedClipboardFormats final : public input::ISavedClipboard {
public:
    explicit SavedClipboardFormats(std::vector<scripting::SavedClipboardFormat> formats)
        : formats_(std::move(formats)) {}
    ~SavedClipboardFormats() override { Zero(); }
    void Zero() noexcept override;
    const std::vector<scripting::SavedClipboardFormat>& Formats() const { return formats_; }

private:
    std::vector<scripting::SavedClipboardFormat> formats_;
};

input::SharedClipboardState::Operations ReplacementClipboardOperations();

}  // namespace vn::app
