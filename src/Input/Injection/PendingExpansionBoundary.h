#pragma once
// The key that ended an abbreviation or a misspelled word, which the keyboard hook swallowed, and what
// must be sent around the replacement: Backspaces for the typed text first, then the boundary key again
// and the completion marker that ends the hooks' typing state. Erasing and completing are one-shot
// (atomic exchanges), so the run thread, a typing thread and the main thread may all call them and each
// part is sent exactly once.
//
// Thread: any; shared through a shared pointer by the main thread that makes it, the run that uses it
// and the typing builtins.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputRecord.h"

namespace vn::input {

enum class BoundaryKind : std::uint8_t { Space = 0, Tab = 1, Enter = 2, Character = 3, Backspace = 4 };

class PendingExpansionBoundary {
public:
    PendingExpansionBoundary() = default;
    PendingExpansionBoundary(BoundaryKind kind, char16_t character, std::int32_t eraseCount)
        : boundaryKind(static_cast<std::uint8_t>(kind)), boundaryCharacter(character), eraseCount(eraseCount) {}
    PendingExpansionBoundary(const PendingExpansionBoundary&) = delete;
    PendingExpansionBoundary& operator=(const PendingExpansionBoundary&) = delete;

    std::uint8_t boundaryKind = 0;   // a BoundaryKind; another value sends virtual key 0
    char16_t boundaryCharacter = 0;  // for Character
    std::int32_t eraseCount = 0;     // code points of the typed text
    bool typeBoundaryKey = true;
    std::uint64_t completionTag = kCompletionMarkerTag;

    // Backspace pairs for the typed text, once. With delay 0 in one call; otherwise a pause before each
    // pair and one after the last.
    void EraseTypedText(std::chrono::milliseconds delay);
    // The boundary key's press and release (when asked for), then always the completion marker.
    void AppendBoundaryInputs(std::vector<InputRecord>& records) const;
    // Erases when not done, then once sends the boundary inputs in one call (after a pause of delay).
    void Complete(std::chrono::milliseconds delay);

    // For a typing builtin: when the boundary completes with the first output and nobody completed it
    // yet, appends the boundary inputs to the builtin's batch and returns true (at most once).
    bool AppendBoundaryInputsToFirstOutput(std::vector<InputRecord>& records);
    // The case form for the first typing call of the run (0 none, 1 capitalise, 2 upper case); later
    // calls get 0.
    std::uint8_t TakeCaseForm() noexcept { return caseForm_.exchange(0, std::memory_order_acq_rel); }
    void SetCaseForm(std::uint8_t form) noexcept { caseForm_.store(form, std::memory_order_release); }
    bool CompletesWithFirstOutput() const noexcept { return completeWithFirstOutput_.load(std::memory_order_acquire); }
    void SetCompletesWithFirstOutput(bool value) noexcept { completeWithFirstOutput_.store(value, std::memory_order_release); }
    bool Erased() const noexcept { return erased_.load(std::memory_order_acquire); }
    bool Completed() const noexcept { return completed_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint8_t> caseForm_{0};
    std::atomic<bool> erased_{false};
    std::atomic<bool> completeWithFirstOutput_{true};
    std::atomic<bool> completed_{false};
};

}  // namespace vn::input
