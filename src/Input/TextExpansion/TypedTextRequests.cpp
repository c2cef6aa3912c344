/*
 * Packs the swallowed key, alone or with a run or correction, into a shared record for the poster.
 * If the poster refuses the record, the key is completed on the calling thread, so each call takes
 * one path or the other.
 */
#include "Input/TextExpansion/TypedTextRequests.h"

#include "Input/Injection/PendingExpansionBoundary.h"

namespace vn::input {

void CompleteBoundaryNow(std::uint8_t boundaryKind, char16_t boundaryCharacter) {
    // The erase count is 0, so the typed abbreviation or word stays as it is.
    PendingExpansionBoundary boundary(static_cast<BoundaryKind>(boundaryKind), boundaryCharacter, 0);
    boundary.Complete(std::chrono::milliseconds(0));
}

void PostBoundaryReplay(ITypedTextPoster& poster, std::uint8_t boundaryKind, char16_t boundaryCharacter) {
    auto request = std::make_shared<app::PendingExpansionRequest>();
    request->boundaryKind = boundaryKind;
    request->boundaryCharacter = boundaryCharacter;
    // The request has been moved away by now, so the fallback uses the parameters.
    if (!poster.PostExpansionRequest(std::move(request))) CompleteBoundaryNow(boundaryKind, boundaryCharacter);
}

void PostExpansionRun(ITypedTextPoster& poster, std::uint8_t boundaryKind, char16_t boundaryCharacter,
                      app::PendingExpansionRequest::Run run) {
    auto request = std::make_shared<app::PendingExpansionRequest>();
    request->boundaryKind = boundaryKind;
    request->boundaryCharacter = boundaryCharacter;
    request->run = std::move(run);
    if (!poster.PostExpansionRequest(std::move(request))) CompleteBoundaryNow(boundaryKind, boundaryCharacter);
}

void PostAutocorrectMatch(ITypedTextPoster& poster, const AutocorrectMatchEvent::Payload& payload) {
    auto match = std::make_shared<app::AutocorrectMatch>();
    // AutocorrectMatch adds no fields, so assigning its base part fills the whole record.
    static_cast<AutocorrectMatchEvent::Payload&>(*match) = payload;
    if (!poster.PostAutocorrectMatch(std::move(match))) {
        if (payload.undo) CompleteBoundaryNow(static_cast<std::uint8_t>(BoundaryKind::Backspace), 0);
        else CompleteBoundaryNow(payload.boundaryKind, payload.boundaryCharacter);
    }
}

}  // namespace vn::input
