/*
 * Stateless helpers that pick the overlay's mode from its inputs, check a raw mode number and turn
 * an opacity into an alpha byte.
 */
#include "App/Shell/OverlayZOrder.h"

#include <cmath>

namespace vn::app {

OverlayZOrderMode ChooseOverlayZOrder(const OverlayZOrderInputs& inputs) {
    if (inputs.trailModeIsNone || inputs.safeMode || inputs.enabledState == 1 || inputs.enabledState == 2)
        return OverlayZOrderMode::Parked;
    return inputs.lowerSurfaceWhenIdle ? OverlayZOrderMode::BottomFullScreen : OverlayZOrderMode::TopmostFullScreen;
}

bool IsOverlayZOrderMode(std::int32_t value) { return value >= 0 && value <= 2; }

std::uint8_t OpacityToAlpha(double fraction) {
    // NaN needs its own test: it fails both comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(fraction) || fraction <= 0.0) return 0;
    if (fraction >= 1.0) return 255;
    return static_cast<std::uint8_t>(fraction * 255.0);
}

}  // namespace vn::app
