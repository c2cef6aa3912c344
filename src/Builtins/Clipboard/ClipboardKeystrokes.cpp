/*
 * Builds Ctrl chords as key records and sends record lists in one batch or paced one by one.
 * SendCtrlChord only appends to the caller's vector; nothing reaches the system until that list
 * goes to SendPacedUnlessStopped.
 */
#include "Builtins/Clipboard/ClipboardKeystrokes.h"

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/SleepUnlessStopped.h"

namespace vn::scripting {
namespace {

constexpr std::uint16_t kVirtualKeyControl = 0x11;

}  // namespace

void SendCtrlChord(std::vector<input::InputRecord>& records, std::uint16_t virtualKey) {
    records.push_back(input::MakeKeyRecord(kVirtualKeyControl, false, input::kOwnInputTag));
    records.push_back(input::MakeKeyRecord(virtualKey, false, input::kOwnInputTag));
    records.push_back(input::MakeKeyRecord(virtualKey, true, input::kOwnInputTag));
    records.push_back(input::MakeKeyRecord(kVirtualKeyControl, true, input::kOwnInputTag));
}

std::uint32_t SendPacedUnlessStopped(std::span<const input::InputRecord> records, std::chrono::milliseconds delay,
                                     const std::stop_token& stop) {
    if (delay.count() <= 0) return input::SendInputBatch(records);
    std::uint32_t sent = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // No pause precedes the first record. If a stop cuts the pause before index 2 of a
        // four-record chord, two records have gone singly and the two key-ups follow together.
        if (i > 0 && !SleepUnlessStopped(delay, stop)) return sent + input::SendInputBatch(records.subspan(i));
        sent += input::SendInputBatch(records.subspan(i, 1));
    }
    return sent;
}

}  // namespace vn::scripting
