/*
 * Tracks which keys and mouse buttons a run has pressed and turns whatever is left into up
 * records. Each press adds its value once and stores ReleaseHeldInputs in the same HeldInputs, and
 * each release takes the value out again.
 */
#include "Builtins/SynthesisedInput/HeldInputs.h"

#include <algorithm>
#include <vector>

#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"

namespace vn::scripting {
namespace {

void Add(std::vector<std::uint8_t>& list, std::uint8_t value, HeldInputs& held) {
    // A repeated down (key 65 noted twice) stays one entry, so one release clears it and one
    // key-up is owed.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    held.release = &ReleaseHeldInputs;
}

void Remove(std::vector<std::uint8_t>& list, std::uint8_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

void NoteKeyPressed(HeldInputs& held, std::uint8_t virtualKey) { Add(held.keys, virtualKey, held); }
void NoteKeyReleased(HeldInputs& held, std::uint8_t virtualKey) { Remove(held.keys, virtualKey); }
void NoteButtonPressed(HeldInputs& held, std::uint8_t button) { Add(held.buttons, button, held); }
void NoteButtonReleased(HeldInputs& held, std::uint8_t button) { Remove(held.buttons, button); }

void ReleaseHeldInputs(HeldInputs& held) {
    std::vector<input::InputRecord> releases;
    // Backwards, so a modifier outlasts the keys pressed under it: 17 then 67 goes up as 67, 17.
    for (auto key = held.keys.rbegin(); key != held.keys.rend(); ++key)
        releases.push_back(input::MakeKeyRecord(*key, true));
    for (const std::uint8_t button : held.buttons) {
        const input::ButtonFlags flags = input::ButtonInputFlags(button, false);
        releases.push_back(input::MakeMouseRecord(flags.release, flags.mouseData));
    }
    // Emptied before sending, so a second call finds nothing to release.
    held.keys.clear();
    held.buttons.clear();
    if (!releases.empty()) input::CurrentInputSink().Send(releases);
}

}  // namespace vn::scripting
