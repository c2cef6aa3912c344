#pragma once
// Where the trail overlay sits between strokes, and its opacity as a layered-window alpha.
#include <cstdint>

namespace vn::app {

enum class OverlayZOrderMode : std::int32_t {
    TopmostFullScreen = 0,  // topmost, covering the virtual screen
    BottomFullScreen = 1,   // not topmost, at the bottom of the z-order, size and position kept
    Parked = 2,             // not topmost, at the bottom, 1 by 1 pixel at the virtual screen's corner
};

// The controller's enabled state: 0 enabled, 1 disabled, 2 suspended for a focused application group,
// 3 enabled with the next draw-button press let through.
using EnabledState = std::uint8_t;

struct OverlayZOrderInputs {
    bool trailModeIsNone = false;
    bool safeMode = false;
    EnabledState enabledState = 0;
    bool lowerSurfaceWhenIdle = false;
};

// Nothing is drawn while the trail is off, in Safe Mode or while disabled: the overlay is parked.
OverlayZOrderMode ChooseOverlayZOrder(const OverlayZOrderInputs& inputs);

// A known mode number, else nothing is to be done.
bool IsOverlayZOrderMode(std::int32_t value);

// Clamped to 0..1, times 255, truncated.
std::uint8_t OpacityToAlpha(double fraction);

}  // namespace vn::app
