/*
 * Sends the Backspaces that remove the typed text, then the boundary key and the completion
 * marker. Each of the two parts has a flag that is claimed by an atomic exchange before anything
 * is sent, so of several competing callers one does the work and the others return without waiting
 * for it. The completion goes out through Complete or inside a typing call's own batch, whichever
 * claims it first.
 */
#include "Input/Injection/PendingExpansionBoundary.h"

#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"

namespace vn::input {
namespace {

constexpr std::uint16_t kBackspace = 0x08;
constexpr std::uint16_t kTab = 0x09;
constexpr std::uint16_t kEnter = 0x0D;
constexpr std::uint16_t kSpace = 0x20;

std::uint16_t BoundaryVirtualKey(std::uint8_t kind) {
    switch (static_cast<BoundaryKind>(kind)) {
        case BoundaryKind::Space: return kSpace;
        case BoundaryKind::Tab: return kTab;
        case BoundaryKind::Enter: return kEnter;
        case BoundaryKind::Backspace: return kBackspace;
        // A character has no virtual key here; AppendBoundaryInputs sends it as a Unicode unit and
        // does not call this function for it.
        case BoundaryKind::Character: break;
    }
    return 0;
}

}  // namespace

void PendingExpansionBoundary::EraseTypedText(std::chrono::milliseconds delay) {
    // The count is tested first, so with nothing to erase the flag stays clear and Erased() keeps
    // returning false.
    if (eraseCount <= 0 || erased_.exchange(true, std::memory_order_acq_rel)) return;
    const InputRecord pair[2] = {MakeKeyRecord(kBackspace, false), MakeKeyRecord(kBackspace, true)};
    if (delay.count() <= 0) {
        std::vector<InputRecord> records;
        // An eraseCount of 3 makes 6 records: a press and a release for each Backspace.
        records.reserve(static_cast<std::size_t>(eraseCount) * 2);
        for (std::int32_t i = 0; i < eraseCount; ++i) records.insert(records.end(), pair, pair + 2);
        SendInputBatch(records);
        return;
    }
    for (std::int32_t i = 0; i < eraseCount; ++i) {
        PauseInput(delay);
        SendInputBatch(pair);
    }
    PauseInput(delay);
}

void PendingExpansionBoundary::AppendBoundaryInputs(std::vector<InputRecord>& records) const {
    if (typeBoundaryKey) {
        if (boundaryKind == static_cast<std::uint8_t>(BoundaryKind::Character)) {
            records.push_back(MakeUnicodeRecord(boundaryCharacter, false));
            records.push_back(MakeUnicodeRecord(boundaryCharacter, true));
        } else {
            const std::uint16_t key = BoundaryVirtualKey(boundaryKind);
            records.push_back(MakeKeyRecord(key, false));
            records.push_back(MakeKeyRecord(key, true));
        }
    }
    records.push_back(MakeMarkerRecord(completionTag));
}

void PendingExpansionBoundary::Complete(std::chrono::milliseconds delay) {
    // Must come before the boundary key, or the Backspaces would remove that key's output instead
    // of the typed text.
    EraseTypedText(delay);
    if (completed_.exchange(true, std::memory_order_acq_rel)) return;
    std::vector<InputRecord> records;
    AppendBoundaryInputs(records);
    PauseInput(delay);
    SendInputBatch(records);
}

bool PendingExpansionBoundary::AppendBoundaryInputsToFirstOutput(std::vector<InputRecord>& records) {
    // The setting is tested before the exchange: when it is off, the completion stays unclaimed
    // for a later Complete().
    if (!CompletesWithFirstOutput() || completed_.exchange(true, std::memory_order_acq_rel)) return false;
    AppendBoundaryInputs(records);
    return true;
}

}  // namespace vn::input
