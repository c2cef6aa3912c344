#pragma once
// The keystrokes of the paste and copy builtins: the Ctrl chord, and sending a list paced by the typing
// delay so that a stop request cuts the pauses short without leaving a key down.
//
// Thread: the run's.
#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "Input/Injection/InputRecord.h"

namespace vn::scripting {

inline constexpr std::uint16_t kVirtualKeyV = 0x56;
inline constexpr std::uint16_t kVirtualKeyC = 0x43;

// Ctrl down, the key down, the key up, Ctrl up; tagged as the program's own input.
void SendCtrlChord(std::vector<input::InputRecord>& records, std::uint16_t virtualKey);

// Delay 0: every record in one call. Otherwise one record per call with a pause of the delay between
// records; once the run is asked to stop, the records not yet sent go in one call without pausing, so a
// key pressed is always released. Returns how many records the system accepted.
std::uint32_t SendPacedUnlessStopped(std::span<const input::InputRecord> records, std::chrono::milliseconds delay,
                                     const std::stop_token& stop);

}  // namespace vn::scripting
