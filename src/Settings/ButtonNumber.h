#pragma once
// Button numbers, shared by the configuration, the input hooks and the trigger context. Number 5 is the
// draw key: a keyboard key (general.draw_key) that draws gestures like a mouse button.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vn::config {

using ButtonNumber = std::uint8_t;

inline constexpr ButtonNumber kButtonLeft = 0;
inline constexpr ButtonNumber kButtonRight = 1;
inline constexpr ButtonNumber kButtonMiddle = 2;
inline constexpr ButtonNumber kButtonX1 = 3;
inline constexpr ButtonNumber kButtonX2 = 4;
inline constexpr ButtonNumber kButtonKey = 5;

// "left", "right", "middle", "x1", "x2", "key"; any other number is written as "left".
std::string_view ButtonName(ButtonNumber button);
// Exact, case-sensitive; all six names, "key" included.
std::optional<ButtonNumber> ParseButtonName(std::string_view name);

}  // namespace vn::config
