/*
 * Carries out one correction from start to end on the calling thread. ApplyCorrection computes the
 * edit, erases the old text, then pastes the replacement or types it, and completes the boundary.
 * The user's clipboard is restored only after that, so the swallowed key does not wait for the
 * restore delay.
 */
#include "Input/TextOutput/TextInjector.h"

#include <algorithm>

#include "Input/Autocorrect/CorrectionEdit.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/TextExpansion/TypedTextRequests.h"

namespace vn::input {
namespace {

constexpr std::chrono::milliseconds kStopPoll{50};

// Waits the delay in steps of at most 50 ms, checking the stop token before each.
bool WaitUnlessStopped(std::chrono::milliseconds delay, const std::stop_token& stop) {
    // A delay of 120 ms waits 50, 50 and 20. A delay of 0 returns true without looking at the
    // token, so callers must check it themselves.
    while (delay.count() > 0) {
        if (stop.stop_requested()) return false;
        const auto step = std::min(delay, kStopPoll);
        PauseInput(step);
        delay -= step;
    }
    return true;
}

void Wipe(std::u16string& text) {
    // The overwrite comes first because the range is empty after clear().
    std::fill(text.begin(), text.end(), u'\0');
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

bool TypeUnicodeText(std::u16string_view text, std::chrono::milliseconds delay, const std::stop_token& stop) {
    bool complete = true;
    for (const auto& group : scripting::BuildUnicodeTextInput(text)) {
        if (!WaitUnlessStopped(delay, stop) || stop.stop_requested()) return false;
        // A short send is remembered but the remaining groups still go out; only a stop ends the
        // loop early.
        if (SendInputBatch(group) != group.size()) complete = false;
    }
    return complete;
}

void TypeSwallowedKey(const AutocorrectMatchEvent::Payload& payload) {
    if (payload.undo) CompleteBoundaryNow(static_cast<std::uint8_t>(BoundaryKind::Backspace), 0);
    else CompleteBoundaryNow(payload.boundaryKind, payload.boundaryCharacter);
}

void ApplyCorrection(const AutocorrectMatchEvent::Payload& payload, const TypingSettings& settings,
                     const std::stop_token& stop, const PasteOwnerFactory& pasteOwners,
                     SharedClipboardState& clipboard) {
    // Nothing has been erased yet, so giving the key back leaves the user's text as typed.
    if (stop.stop_requested() || !payload.list) {
        TypeSwallowedKey(payload);
        return;
    }
    // The length is capped at 64 units, whatever wordLength says.
    const std::u16string_view typed(payload.word, std::min<std::size_t>(payload.wordLength, 64));
    CorrectionEdit edit = BuildCorrectionEdit(*payload.list, payload.entry,
                                              static_cast<CorrectionCaseForm>(payload.caseForm), typed,
                                              payload.trailingApostrophe, payload.undo);

    PendingExpansionBoundary boundary(static_cast<BoundaryKind>(payload.boundaryKind), payload.boundaryCharacter,
                                      static_cast<std::int32_t>(edit.eraseCount));
    // An undo types its key again only when the settings keep the ending; a correction always
    // does.
    boundary.typeBoundaryKey = !payload.undo || settings.undoKeepsEnding;
    boundary.completionTag = kCompletionMarkerTag;
    boundary.EraseTypedText(settings.delay);

    bool sent = false;
    bool pasted = false;
    SharedClipboardState::Offer offer;
    std::unique_ptr<IPasteOwner> owner;
    if (settings.useClipboard && !edit.text.empty() && pasteOwners) owner = pasteOwners();
    if (owner) {
        // SetText takes its own copy, so edit.text is still there to type if the offer fails.
        offer = clipboard.BeginPaste(settings.restoreClipboard, [&] { return owner->SetText(edit.text); });
        if (offer.offered) {
            sent = owner->PasteText(settings.delay, stop);
            clipboard.RecordOwnPaste(owner->SequenceNumber());
            // Set even when PasteText reports failure, because it has its own typing fallback and
            // typing here could double the text.
            pasted = true;
        }
    }
    if (!pasted) sent = TypeUnicodeText(edit.text, settings.delay, stop);
    // The tag must be chosen before Complete, which sends the marker.
    if (sent) boundary.completionTag = kCompletionAppliedMarkerTag;
    boundary.Complete(settings.delay);

    if (pasted && settings.restoreClipboard) owner->PumpMessagesFor(settings.restoreDelay, stop);
    // A paste can be counted in although its offer failed, so this depends on countedIn and not on
    // pasted. Skipping it would keep the count above 0 and block later restores.
    if (offer.countedIn) clipboard.FinishPaste();
    owner.reset();
    Wipe(edit.text);
}

}  // namespace vn::input
