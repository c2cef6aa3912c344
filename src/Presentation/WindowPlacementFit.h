#pragma once
// Where a saved window rectangle goes on the monitors there are now: it stays when at least half of it
// is visible, is centred on the primary work area when none of it is, and otherwise is moved (never
// resized) into the work area it overlaps most. Arithmetic is 64-bit: saved rectangles are outside input.
// Thread: any.
#include <vector>

#include "Input/ScreenGeometry.h"

namespace vn::app {

struct SavedPlacement {
    input::ScreenRect rect;
    bool maximized = false;
};

// 0..100: how much of the rectangle lies in the area.
double OverlapPercent(const input::ScreenRect& rect, const input::ScreenRect& area);
SavedPlacement FitRectToMonitors(const SavedPlacement& saved, const std::vector<input::ScreenRect>& workAreas,
                                 const input::ScreenRect& primary);

}  // namespace vn::app
