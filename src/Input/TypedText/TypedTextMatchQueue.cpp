/*
 * Turns the tracker's candidates into input events, or refuses them so that the key passes on as
 * usual. Each method checks first, then copies the candidate into a heap record and pushes it with
 * the time from the probe. The copy matters because the candidate's views point at storage the
 * tracker reuses. Publish must have supplied an index before anything is queued.
 */
#include "Input/TypedText/TypedTextMatchQueue.h"

#include <algorithm>

#include "Input/TextExpansion/TextExpansionLookup.h"
#include "Input/TypedText/TypedTextTracker.h"

namespace vn::input {

bool TypedTextMatchQueue::TryQueueTextExpansionMatch(const ExpansionCandidate& candidate) {
    if (!index_) return false;
    const WindowHandle foreground = probe_->ForegroundWindow();
    // Passing the foreground window lets an abbreviation have an action in one application and
    // none in another; with none, the key is not swallowed.
    if (!FindTextExpansionAction(*index_, foreground, candidate.abbreviation, ThreadActiveProfile(*profile_)))
        return false;
    if (probe_->IsImeOpen(foreground)) return false;
    auto record = std::make_unique<TextExpansionMatchEvent::Record>();
    record->abbreviation = std::u16string(candidate.abbreviation);
    record->codePoints = static_cast<std::int32_t>(CountCodePoints(candidate.abbreviation));
    record->boundaryKind = static_cast<std::uint8_t>(candidate.kind);
    record->boundaryCharacter = candidate.character;
    record->foregroundWindow = foreground;
    queue_->Push(InputEvent{probe_->Now(), TextExpansionMatchEvent{std::move(record)}});
    return true;
}

bool TypedTextMatchQueue::TryQueueAutocorrectMatch(const CorrectionCandidate& candidate) {
    if (!index_ || !tracker_ || !tracker_->List()) return false;
    const WindowHandle foreground = probe_->ForegroundWindow();
    if (index_->CheckExclusion(foreground, tracker_->FoldedExcludedApps()) != WindowExclusion::None) return false;
    if (probe_->FocusIsPasswordEdit(foreground) || probe_->IsImeOpen(foreground)) return false;
    auto payload = std::make_unique<AutocorrectMatchEvent::Payload>();
    // The list travels with the event because entry is a number within it, and the tracker may be
    // given another list meanwhile.
    payload->list = tracker_->List();
    payload->entry = candidate.entry;
    payload->caseForm = static_cast<std::uint8_t>(candidate.caseForm);
    payload->undo = candidate.undo;
    payload->trailingApostrophe = candidate.trailingApostrophe;
    payload->boundaryKind = static_cast<std::uint8_t>(candidate.kind);
    payload->boundaryCharacter = candidate.character;
    payload->window = foreground;
    const std::size_t length = std::min(candidate.word.size(), AutocorrectMatchEvent::kMaxWordUnits);
    payload->wordLength = static_cast<std::uint8_t>(length);
    std::copy_n(candidate.word.begin(), length, payload->word);
    queue_->Push(InputEvent{probe_->Now(), AutocorrectMatchEvent{std::move(payload)}});
    return true;
}

}  // namespace vn::input
