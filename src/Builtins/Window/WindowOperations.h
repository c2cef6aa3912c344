#pragma once
// What every Window builtin shares: moving and sizing a window by its visible frame (with the DPI-space
// path for DPI-unaware and system-aware windows and a bounded correction afterwards), the placement
// area, the desktop-window test, the two z-order scans, the topmost switch, the raise without
// activation, the moves between monitors and the text lookups. All go through the window system seam.
//
// None of these raises an error or writes a message: a missing window, a refused call or an unreadable
// rectangle gives false, empty or "not handled".
//
// Thread: the run's. The only thread-wide change is the DPI awareness context switched and restored
// inside SetBoundsInWindowDpiSpace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Builtins/Window/WindowGeometry.h"
#include "Builtins/Window/WindowSystem.h"

namespace vn::scripting {

// A visible-frame request: the corner when position is set, the size when size is set.
struct BoundsRequest {
    FrameRequest frame;
    bool position = false;
    bool size = false;

    static BoundsRequest At(std::int64_t x, std::int64_t y) { return {{x, y, 0, 0}, true, false}; }
    static BoundsRequest Sized(std::int64_t width, std::int64_t height) { return {{0, 0, width, height}, false, true}; }
    static BoundsRequest Both(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        return {{x, y, width, height}, true, true};
    }
};

// The window rectangle handed to SetWindowPos, in screen terms, 64 bits until it is handed on.
struct WindowPlacement {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
};

bool IsChildWindow(IWindowSystem& system, WindowHandle window);

// One SetWindowPos from a visible-frame request; placement receives the window rectangle asked for.
bool SetVisibleWindowBounds(IWindowSystem& system, WindowHandle window, const BoundsRequest& request,
                            WindowPlacement& placement);

struct DpiSpaceOutcome {
    bool ok = false;
    bool handled = false;
};
DpiSpaceOutcome SetBoundsInWindowDpiSpace(IWindowSystem& system, WindowHandle window, const BoundsRequest& request);

// The setter every Window builtin uses. At most three improving correction passes; a worse pass is
// undone. The correction never turns a success into a failure.
bool SetWindowBoundsDpiAware(IWindowSystem& system, WindowHandle window, const BoundsRequest& request);

// The parent's client area on the screen for a child, else the work area of the window's monitor.
ScreenRect GetPlacementArea(IWindowSystem& system, WindowHandle window);

bool IsDesktopWindow(IWindowSystem& system, WindowHandle window);

struct ZOrderScan {
    bool found = false;
    std::uint32_t counted = 0;
    bool sawVisibleWindow = false;
    std::vector<WindowHandle> ownedWindows;  // in z-order, topmost first
};
inline constexpr std::size_t kMaxSiblingsScanned = 65'536;
inline constexpr int kMaxOwnerSteps = 64;

ZOrderScan ScanZOrderAroundWindow(IWindowSystem& system, WindowHandle window);
ZOrderScan ScanZOrderAboveWindow(IWindowSystem& system, WindowHandle window);

bool IsTopmost(IWindowSystem& system, WindowHandle window);
bool SetWindowTopmost(IWindowSystem& system, WindowHandle window, bool topmost);

struct RaiseOutcome {
    bool ok = false;
    bool leftTopmost = false;
    int clears = 0;
};
RaiseOutcome RaiseByTopmostToggle(IWindowSystem& system, WindowHandle window);

bool PlaceWindowOnMonitor(IWindowSystem& system, WindowHandle window, const MonitorGeometry& source,
                          const MonitorGeometry& target);
bool MoveWindowToMonitor(IWindowSystem& system, WindowHandle window, MonitorGeometry source,
                         const MonitorGeometry& target, bool mouseFollows);

std::u16string GetWindowExecutablePath(IWindowSystem& system, WindowHandle window);

// WindowGetControlText's reading: WM_GETTEXTLENGTH, then WM_GETTEXT of at most 1,048,576 characters.
std::u16string ReadControlText(IWindowSystem& system, WindowHandle window);

// The contains match of the finders: ignoring case by the user locale's rules; an empty value matches
// everything, an empty source nothing else, and a text longer than INT_MAX never matches.
bool TextContainsIgnoringCase(IWindowSystem& system, std::u16string_view source, std::u16string_view value);

// Whether a change may be asked of the window: ShowWindow, SetWindowPos, EnableWindow and
// SetWindowLongPtrW wait without limit (and past any stop request) for a hung thread, so its thread
// is first asked to answer WM_NULL within a second.
bool AnswersChanges(IWindowSystem& system, WindowHandle window);

}  // namespace vn::scripting
