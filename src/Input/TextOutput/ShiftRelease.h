#pragma once
// Shift held by the user around the program's paste keys: released before them and pressed again after,
// so the application sees Ctrl+V and not Ctrl+Shift+V and the user's Shift is still down afterwards.
//
// Thread: any; pure.
#include <cstdint>
#include <vector>

#include "Input/Injection/InputRecord.h"

namespace vn::input {

// A Left Shift event when the low byte of the mask is not 0 and a Right Shift event when the mask is
// 256 or more, as presses or releases, tagged as the program's own.
void AppendShiftInputs(std::vector<InputRecord>& records, std::uint32_t mask, bool keyUp);

std::vector<InputRecord> WrapWithShiftRelease(const std::vector<InputRecord>& keys, bool leftShift, bool rightShift);

}  // namespace vn::input
