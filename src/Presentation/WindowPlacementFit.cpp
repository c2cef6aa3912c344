/*
 * Adds up how much of the saved rectangle the work areas cover, and that sum decides whether it
 * stays, is centred or is shifted. Both moves compute a new left and top, then rebuild the
 * rectangle at its old size; the maximized flag passes through unchanged.
 */
#include "Presentation/WindowPlacementFit.h"

#include <algorithm>
#include <cstdint>

namespace vn::app {
namespace {

// A length beyond the area's would give a negative offset, so it starts at the area's edge
// instead: in 0..1000, length 600 starts at 200 and length 1200 at 0.
std::int64_t Centred(std::int64_t start, std::int64_t areaLength, std::int64_t length) {
    return start + std::max<std::int64_t>(0, (areaLength - length) / 2);
}

// The smallest shift that fits the length inside the area: in 0..1000, length 400 moves from 800
// to 600 and from -50 to 0. The early return also keeps clamp's upper bound from falling below its
// lower one, which would be undefined.
std::int64_t Kept(std::int64_t start, std::int64_t length, std::int64_t areaStart, std::int64_t areaEnd) {
    if (areaEnd - areaStart < length) return areaStart;
    return std::clamp(start, areaStart, areaEnd - length);
}

// Saturates at the 32-bit limits instead of wrapping round.
std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

input::ScreenRect Moved(const input::ScreenRect& rect, std::int64_t left, std::int64_t top) {
    return {Narrow(left), Narrow(top), Narrow(left + rect.Width()), Narrow(top + rect.Height())};
}

}  // namespace

double OverlapPercent(const input::ScreenRect& rect, const input::ScreenRect& area) {
    // An empty rectangle counts as not visible, which also avoids a division by zero below.
    if (rect.Width() <= 0 || rect.Height() <= 0) return 0.0;
    const std::int64_t left = std::max<std::int64_t>(rect.left, area.left);
    const std::int64_t right = std::min<std::int64_t>(rect.right, area.right);
    const std::int64_t top = std::max<std::int64_t>(rect.top, area.top);
    const std::int64_t bottom = std::min<std::int64_t>(rect.bottom, area.bottom);
    if (right <= left || bottom <= top) return 0.0;
    const double shared = static_cast<double>(right - left) * static_cast<double>(bottom - top);
    return shared / (static_cast<double>(rect.Width()) * static_cast<double>(rect.Height())) * 100.0;
}

SavedPlacement FitRectToMonitors(const SavedPlacement& saved, const std::vector<input::ScreenRect>& workAreas,
                                 const input::ScreenRect& primary) {
    double visible = 0.0;
    for (const auto& area : workAreas) visible += OverlapPercent(saved.rect, area);
    // Work areas that overlap each other count the same part twice, so the sum can pass 100.
    visible = std::min(visible, 100.0);
    SavedPlacement fitted = saved;
    if (visible >= 50.0) return fitted;
    const input::ScreenRect& rect = saved.rect;
    // An empty list of work areas always ends here, so front() below has an element.
    if (visible <= 0.0) {
        fitted.rect = Moved(rect, Centred(primary.left, primary.Width(), rect.Width()),
                            Centred(primary.top, primary.Height(), rect.Height()));
        return fitted;
    }
    const input::ScreenRect* best = &workAreas.front();
    double bestOverlap = -1.0;
    for (const auto& area : workAreas) {
        const double overlap = OverlapPercent(rect, area);
        // The strict comparison keeps the earlier area on a tie.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &area;
        }
    }
    fitted.rect = Moved(rect, Kept(rect.left, rect.Width(), best->left, best->right),
                        Kept(rect.top, rect.Height(), best->top, best->bottom));
    return fitted;
}

}  // namespace vn::app
