#pragma once
// Points and rectangles in virtual-screen pixels, laid out as the Win32 POINT and RECT: the right and
// bottom edges are not part of a rectangle.
#include <cstdint>

namespace vn::input {

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // In 64 bits: edges anywhere in the 32-bit range give a difference that does not fit 32 bits.
    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    bool Contains(ScreenPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    bool operator==(const ScreenRect&) const = default;
};

}  // namespace vn::input
