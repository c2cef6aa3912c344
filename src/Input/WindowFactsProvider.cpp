/*
 * Compares a window's visible rectangle with its monitor's through the provider; an unreadable
 * rectangle counts as not full screen.
 */
#include "Input/WindowFactsProvider.h"

namespace vn::input {

bool IsFullScreen(const IWindowFactsProvider& provider, WindowHandle window) {
    const std::optional<ScreenRect> visible = provider.VisibleWindowRect(window);
    return visible && *visible == provider.MonitorRectOfWindow(window);
}

}  // namespace vn::input
