#pragma once
// How the keyboard builtins send keys, shared by all of them: modifiers in their fixed order, a
// batch sent whole or paced with stop-aware pauses, the key-ups a stopped batch still owes, and the
// Shift keys a text-expansion run lifts for its output and presses again afterwards.
//
// Thread: the run's. The records go through the input layer's current sink.
#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "Input/Injection/InputRecord.h"

namespace vn::scripting {

class IInputPlatform;

// Key-downs of the modifiers in the order Ctrl, Shift, Alt, Win (the generic keys 17, 16, 18 and the
// left Windows key 91); key-ups in the reverse order.
void AppendModifierPresses(std::uint8_t modifiers, std::vector<input::InputRecord>& records);
void AppendModifierReleases(std::uint8_t modifiers, std::vector<input::InputRecord>& records);

struct SendCount {
    std::uint32_t expected = 0;
    std::uint32_t inserted = 0;
};

// One builtin's keyboard output. Remembers which keys its own records pressed and have not released,
// so that a stop in the middle leaves nothing down.
class KeyOutput {
public:
    explicit KeyOutput(std::stop_token stop) : stop_(std::move(stop)) {}

    // Pace 0: all records in one call. Otherwise one record per call with a stop-aware pause of the
    // pace before every record but the first; on a stop the key-ups still owed are sent (one call) and
    // stopped is set. Returns the records inserted.
    std::uint32_t Send(std::span<const input::InputRecord> records, std::chrono::milliseconds pace);
    bool Stopped() const { return stopped_; }
    // Key-ups, latest first, for every key this output pressed and has not released; one call.
    void ReleaseAll();

private:
    void Note(const input::InputRecord& record);

    std::stop_token stop_;
    std::vector<std::uint32_t> down_;  // virtual keys, or 0x10000 | unit for Unicode presses
    bool stopped_ = false;
};

// The physical Shift keys a text-expansion run's output lifts: read before the output, released
// first, pressed again after it.
class HeldShift {
public:
    HeldShift() = default;
    // GetAsyncKeyState of left (160) and right (161) Shift; the hooks' keyboard generation is noted.
    static HeldShift Read(IInputPlatform& platform);

    bool Any() const { return left_ || right_; }
    // Key-ups of the held ones, left first.
    void AppendReleases(std::vector<input::InputRecord>& records) const;
    // Key-downs of the held ones, for the same SendInput call as their release.
    void AppendPresses(std::vector<input::InputRecord>& records) const;
    // In a call of its own, long after the release: presses again only the keys the hooks still see
    // physically down, and only while the keyboard picture has not been rebuilt since Read; a key the
    // user let go meanwhile is neither pressed nor counted. Once.
    SendCount PressAgainIfStillHeld();

private:
    bool left_ = false;
    bool right_ = false;
    std::uint32_t generation_ = 0;
};

}  // namespace vn::scripting
