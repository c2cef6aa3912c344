/*
 * Handles the autocorrect match events of the input chain and passes other events on. It checks
 * the target window again at this point, then posts either the whole correction or just the key
 * that was held back.
 */
#include "Input/Autocorrect/AutocorrectDispatchAction.h"

#include "Base/Text/Utf.h"
#include "Input/CaseFoldInvariant.h"
#include "Input/Injection/PendingExpansionBoundary.h"

namespace vn::input {

AutocorrectDispatchAction::AutocorrectDispatchAction(std::shared_ptr<const config::Settings> settings,
                                                     std::shared_ptr<const ApplicationGroupIndex> index,
                                                     ITypedTextPoster& poster)
    : settings_(std::move(settings)), index_(std::move(index)), poster_(&poster) {
    if (settings_) {
        // Folded once here because CheckExclusion compares against folded names.
        for (const auto& app : settings_->autocorrect.excluded_apps)
            if (!app.empty()) excludedApps_.push_back(FoldCaseInvariant(base::Utf8ToUtf16(app)));
    }
}

HandleResult AutocorrectDispatchAction::OnEvent(const InputEvent& event) {
    const auto* match = std::get_if<AutocorrectMatchEvent>(&event.payload);
    if (!match) return HandleResult::NotHandled;
    // A match event without a payload is still consumed, so it goes no further down the chain.
    if (!match->payload) return HandleResult::Handled;
    const AutocorrectMatchEvent::Payload& payload = *match->payload;
    const WindowExclusion exclusion =
        index_ ? index_->CheckExclusion(payload.window, excludedApps_) : WindowExclusion::None;
    if (exclusion == WindowExclusion::None) {
        PostAutocorrectMatch(*poster_, payload);
    } else if (payload.undo) {
        // An undo was triggered by Backspace, so that key is replayed instead of the payload's
        // boundary.
        PostBoundaryReplay(*poster_, static_cast<std::uint8_t>(BoundaryKind::Backspace), 0);
    } else {
        PostBoundaryReplay(*poster_, payload.boundaryKind, payload.boundaryCharacter);
    }
    return HandleResult::Handled;
}

}  // namespace vn::input
