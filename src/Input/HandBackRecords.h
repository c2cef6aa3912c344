#pragma once
// The records that the gesture capture and the hooks hand to the main window through its payload table
// (never as pointers in a message): a swallowed press to give back, a capture's press to give back or to
// replay as a drag, and the key-ups a capture swallowed.
#include <cstdint>
#include <optional>
#include <vector>

#include "Input/ScreenGeometry.h"

namespace vn::app {

// WM_APP+0x03: a swallowed draw-button press given back as a click.
struct DrawButtonHandBack {
    std::uint8_t button = 0;  // 0-4, or 5 for the draw key
    input::ScreenPoint pressPoint;
    std::uint32_t runGeneration = 0;
    // Drop the record when the program is disabled or suspended, the manager has no mouse hook or "stop
    // all actions" ran since it was made; otherwise the cursor goes back where it is at handling time.
    bool check = false;
};

// WM_APP+0x04 and WM_APP+0x08: the press of a capture, given back while the capture is current, or
// replayed as a drag when it just ended.
struct DrawButtonClickHandBack {
    std::uint8_t button = 0;  // 0-4, or 5 for the draw key
    input::ScreenPoint pressPoint;
    std::int32_t captureSequence = 0;
    std::optional<input::ScreenPoint> restorePoint;  // WM_APP+0x04 only
};

// WM_APP+0x05: releases the capture swallowed whose presses the application saw.
struct SwallowedKeyUps {
    std::vector<std::uint32_t> virtualKeys;
};

}  // namespace vn::app
