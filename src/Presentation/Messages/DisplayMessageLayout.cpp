/*
 * Works out the size of a message panel and the rectangles of its two lines from text that is
 * already measured, then picks the panel's corner. The caller passes the resulting width and
 * height on to PlaceMessage. Sums are made in 64 bits and clamped on the way out, so large sizes
 * cannot wrap around.
 */
#include "Presentation/Messages/DisplayMessageLayout.h"

#include <algorithm>
#include <limits>

#include "Presentation/Hint/HintPlacement.h"

namespace vn::app {
namespace {

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

MessageLayout LayoutMessagePanel(const DisplayMessageOptions& options, std::uint32_t dpi, MessageTextSize title,
                                 MessageTextSize message) {
    MessageLayout layout;
    const std::int64_t m = ScaleForDpi(std::clamp(options.innerMargin, 0, kMaxInnerMarginPx), dpi);
    const std::int64_t gap = (title.present && message.present) ? ScaleForDpi(4, dpi) : 0;
    const std::int64_t titleHeight = title.present ? title.height : 0;
    const std::int64_t messageHeight = message.present ? message.height : 0;
    // Both lines share the wider width, which gives alignment room to work. With margin 10, gap 4,
    // a title of 100 by 20 and a message of 150 by 30, the panel is 170 by 74; the title spans 10
    // to 30 and the message 34 to 64.
    const std::int64_t content =
        std::max<std::int64_t>(title.present ? title.width : 0, message.present ? message.width : 0);
    layout.margin = static_cast<std::int32_t>(m);
    layout.width = Clamp32(std::max<std::int64_t>(content + 2 * m, 1));
    layout.height = Clamp32(std::max<std::int64_t>(2 * m + gap + titleHeight + messageHeight, 1));
    std::int64_t top = m;
    if (title.present) {
        layout.titleRect = {Clamp32(m), Clamp32(top), Clamp32(m + content), Clamp32(top + titleHeight)};
        top += titleHeight + gap;
    }
    if (message.present) layout.messageRect = {Clamp32(m), Clamp32(top), Clamp32(m + content), Clamp32(top + messageHeight)};
    return layout;
}

input::ScreenPoint PlaceMessage(const DisplayMessageOptions& options, std::int32_t width, std::int32_t height,
                                const input::ScreenRect& work) {
    // Anything outside 0 to 8 is treated as a point too.
    if (options.location == kMessageLocationAtPoint || options.location < 0 || options.location > 8)
        return {options.pointX, options.pointY};
    // Locations count along the rows: 5 is column 2, row 1.
    return PlaceOnGrid(options.location % 3, options.location / 3, width, height, work);
}

}  // namespace vn::app
