/*
 * Builds and sends keyboard records while keeping track of the keys they leave down. Records pass
 * through KeyOutput::Send to the current sink, and Note updates the list from which ReleaseAll
 * builds the key-ups still owed after a stop. HeldShift works beside it on the user's own Shift
 * keys: Read takes the state, the append methods add to a caller's batch, and
 * PressAgainIfStillHeld sends for itself later.
 */
#include "Builtins/SynthesisedInput/KeyOutput.h"

#include <algorithm>

#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/SleepUnlessStopped.h"

namespace vn::scripting {
namespace {

struct ModifierKey {
    std::uint8_t bit;
    std::uint16_t virtualKey;
};
// Pressed in this order, released in the reverse one. The generic keys: the target sees "a Control
// key", whichever the user may hold.
constexpr ModifierKey kModifierKeys[] = {{0x1, 17}, {0x2, 16}, {0x4, 18}, {0x8, 91}};

constexpr std::uint16_t kLeftShift = 160;
constexpr std::uint16_t kRightShift = 161;
// Lies above the 16 bits of a key or unit, so the typed unit 0x41 is kept as 0x10041 and can't be
// mistaken for virtual key 0x41.
constexpr std::uint32_t kUnicodeKeyBit = 0x10000;

}  // namespace

void AppendModifierPresses(std::uint8_t modifiers, std::vector<input::InputRecord>& records) {
    // Modifiers 0x5 press 17 then 18; the releases below give 18 then 17.
    for (const ModifierKey& key : kModifierKeys)
        if (modifiers & key.bit) records.push_back(input::MakeKeyRecord(key.virtualKey, false));
}

void AppendModifierReleases(std::uint8_t modifiers, std::vector<input::InputRecord>& records) {
    for (auto key = std::rbegin(kModifierKeys); key != std::rend(kModifierKeys); ++key)
        if (modifiers & key->bit) records.push_back(input::MakeKeyRecord(key->virtualKey, true));
}

void KeyOutput::Note(const input::InputRecord& record) {
    if (record.type != input::InputRecordType::Keyboard) return;
    const bool unicode = (record.ki.dwFlags & input::kKeyEventUnicode) != 0;
    const std::uint32_t key = unicode ? (kUnicodeKeyBit | record.ki.wScan) : record.ki.wVk;
    // Unknown keys are ignored on key-up, and a repeated key-down adds no second entry, so down_
    // holds each key once in the order first pressed.
    const auto found = std::find(down_.rbegin(), down_.rend(), key);
    if ((record.ki.dwFlags & input::kKeyEventKeyUp) == 0) {
        if (found == down_.rend()) down_.push_back(key);
    } else if (found != down_.rend()) {
        // A reverse iterator's base lies one element further on, so it is advanced first to erase
        // the very element found.
        down_.erase(std::next(found).base());
    }
}

std::uint32_t KeyOutput::Send(std::span<const input::InputRecord> records, std::chrono::milliseconds pace) {
    if (records.empty()) return 0;
    if (pace.count() <= 0) {
        const std::uint32_t inserted = input::CurrentInputSink().Send(records);
        for (const input::InputRecord& record : records) Note(record);
        return inserted;
    }
    std::uint32_t inserted = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // No pause before the first record: 5 records at 20 ms take 4 pauses, 80 ms. The owed
        // key-ups sent on a stop are not in the returned count.
        if (i > 0 && !SleepUnlessStopped(pace, stop_)) {
            stopped_ = true;
            ReleaseAll();
            return inserted;
        }
        inserted += input::CurrentInputSink().Send(records.subspan(i, 1));
        Note(records[i]);
    }
    return inserted;
}

void KeyOutput::ReleaseAll() {
    if (down_.empty()) return;
    std::vector<input::InputRecord> releases;
    for (auto key = down_.rbegin(); key != down_.rend(); ++key) {
        if (*key & kUnicodeKeyBit)
            releases.push_back(input::MakeUnicodeRecord(static_cast<char16_t>(*key & 0xFFFF), true));
        else
            releases.push_back(input::MakeKeyRecord(static_cast<std::uint16_t>(*key), true));
    }
    down_.clear();
    input::CurrentInputSink().Send(releases);
}

HeldShift HeldShift::Read(IInputPlatform& platform) {
    HeldShift held;
    // Noted before the keys are read, so a rebuild during the reads also shows as a changed
    // generation later.
    held.generation_ = input::HookGeneration().load(std::memory_order_acquire);
    // The top bit of the 16-bit state means down now, which makes the value negative.
    held.left_ = platform.AsyncKeyState(kLeftShift) < 0;
    held.right_ = platform.AsyncKeyState(kRightShift) < 0;
    return held;
}

void HeldShift::AppendReleases(std::vector<input::InputRecord>& records) const {
    if (left_) records.push_back(input::MakeKeyRecord(kLeftShift, true));
    if (right_) records.push_back(input::MakeKeyRecord(kRightShift, true));
}

void HeldShift::AppendPresses(std::vector<input::InputRecord>& records) const {
    if (left_) records.push_back(input::MakeKeyRecord(kLeftShift, false));
    if (right_) records.push_back(input::MakeKeyRecord(kRightShift, false));
}

SendCount HeldShift::PressAgainIfStillHeld() {
    SendCount count;
    // Cleared before any check, so a second call presses nothing, even when this one gives up
    // below.
    const bool left = std::exchange(left_, false);
    const bool right = std::exchange(right_, false);
    if (!left && !right) return count;
    // After a rebuild the pressed-key set can't be compared with what Read saw, so nothing is
    // pressed and both counts stay 0.
    if (input::HookGeneration().load(std::memory_order_acquire) != generation_) return count;
    std::vector<input::InputRecord> presses;
    if (left && input::PressedKeySet().Contains(kLeftShift)) presses.push_back(input::MakeKeyRecord(kLeftShift, false));
    if (right && input::PressedKeySet().Contains(kRightShift))
        presses.push_back(input::MakeKeyRecord(kRightShift, false));
    if (presses.empty()) return count;
    count.expected = static_cast<std::uint32_t>(presses.size());
    count.inserted = input::CurrentInputSink().Send(presses);
    return count;
}

}  // namespace vn::scripting
