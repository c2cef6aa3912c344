#pragma once
// The panel of a display message laid out from its measured lines: sizes at a DPI, line rectangles and
// the place on the work area. No system call.
#include <cstdint>

#include "Input/ScreenGeometry.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"

namespace vn::app {

struct MessageTextSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool present = false;  // the line has text
};

struct MessageLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;
    input::ScreenRect titleRect;  // client coordinates; empty when the title is
    input::ScreenRect messageRect;
    std::int32_t margin = 0;
};

// The largest text width of a message line at 96 DPI.
inline constexpr std::int32_t kMessageTextWidth = 360;

// The panel for the measured lines at that DPI (margin and gap scaled, the margin capped).
MessageLayout LayoutMessagePanel(const DisplayMessageOptions& options, std::uint32_t dpi, MessageTextSize title,
                                 MessageTextSize message);

// The panel's top-left corner: the point for location 9, else its place on the work area.
input::ScreenPoint PlaceMessage(const DisplayMessageOptions& options, std::int32_t width, std::int32_t height,
                                const input::ScreenRect& work);

}  // namespace vn::app
