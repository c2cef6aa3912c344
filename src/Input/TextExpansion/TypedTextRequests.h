#pragma once
// The records that text expansion and autocorrect hand from the input event worker to the main window
// (WM_APP+0x07 and WM_APP+0x26, through the main window's payload table), and the poster that carries
// them. Posting can fail (no main window, a full queue, no token): the caller then types the swallowed
// key again at once, so nothing the user typed is lost.
//
// Thread: the poster is called on the input event worker; the records are read on the main thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "Input/InputEvent.h"
#include "Settings/Settings.h"
#include "Settings/TriggerContext.h"

namespace vn::app {

// WM_APP+0x07: the swallowed boundary key of an abbreviation and, when an action was found, its run.
struct PendingExpansionRequest {
    std::uint8_t boundaryKind = 0;  // an input::BoundaryKind
    char16_t boundaryCharacter = 0;
    struct Run {
        std::shared_ptr<const config::Settings> settings;  // keeps the bodies alive
        std::int32_t eraseCount = 0;                        // code points of the typed text
        const config::ActionBody* before = nullptr;
        const config::ActionBody* body = nullptr;
        const config::ActionBody* after = nullptr;
        config::TriggerContext context;
        std::chrono::milliseconds timeout{3000};
    };
    std::optional<Run> run;
};

// WM_APP+0x26: a word to correct, or the undo of the last correction.
struct AutocorrectMatch : input::AutocorrectMatchEvent::Payload {};

}  // namespace vn::app

namespace vn::input {

class ITypedTextPoster {
public:
    virtual ~ITypedTextPoster() = default;
    // False when the record could not be posted (it is released then).
    virtual bool PostExpansionRequest(std::shared_ptr<app::PendingExpansionRequest> request) = 0;
    virtual bool PostAutocorrectMatch(std::shared_ptr<app::AutocorrectMatch> match) = 0;
};

// No main window to post to: every post fails, so every swallowed key is typed again at once.
class NullTypedTextPoster final : public ITypedTextPoster {
public:
    bool PostExpansionRequest(std::shared_ptr<app::PendingExpansionRequest>) override { return false; }
    bool PostAutocorrectMatch(std::shared_ptr<app::AutocorrectMatch>) override { return false; }
};

// Types the swallowed key again now, on the calling thread: the boundary (or Backspace for kind 4)
// and the completion marker.
void CompleteBoundaryNow(std::uint8_t boundaryKind, char16_t boundaryCharacter);

// Posts a request without a run; when that fails the boundary is completed at once.
void PostBoundaryReplay(ITypedTextPoster& poster, std::uint8_t boundaryKind, char16_t boundaryCharacter);
// Posts a request with a run; when that fails the boundary is completed at once and nothing runs.
void PostExpansionRun(ITypedTextPoster& poster, std::uint8_t boundaryKind, char16_t boundaryCharacter,
                      app::PendingExpansionRequest::Run run);
// Posts a correction; when that fails the swallowed key (Backspace for an undo) is typed at once.
void PostAutocorrectMatch(ITypedTextPoster& poster, const AutocorrectMatchEvent::Payload& payload);

}  // namespace vn::input
