#pragma once
// a * b / c in 64 bits, rounded to the nearest integer (halves away from zero), as the system's MulDiv
// does, so DPI scaling agrees to the pixel in both builds: -1 when c is 0 or the result does not fit
// 32 bits.
#include <cstdint>

namespace vn::base {

std::int32_t MulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace vn::base
