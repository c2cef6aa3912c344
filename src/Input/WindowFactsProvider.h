#pragma once
// Where the application-group lookups get their facts about windows, processes and monitors. Windows
// answers with the real calls (Input/Win32/); the native build's stand-in knows no window, and tests
// supply a table of their own, so every match and lookup runs natively.
//
// Thread: any; implementations keep no state that a call changes. Every read fills a caller's buffer
// and returns the number of units written (0 for nothing), so a lookup allocates nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"

namespace vn::input {

struct WindowOwner {
    std::uint32_t processId = 0;  // 0: the window is gone
    std::uint32_t threadId = 0;
};

class IMonitorLookup {
public:
    virtual ~IMonitorLookup() = default;
    // The full rectangle of the monitor nearest to the point.
    virtual ScreenRect MonitorRectAt(ScreenPoint point) const = 0;
};

class IWindowFactsProvider : public IMonitorLookup {
public:
    // The window's root ancestor; the window itself when it has none.
    virtual WindowHandle RootWindow(WindowHandle window) const = 0;
    virtual WindowOwner Owner(WindowHandle window) const = 0;
    // The title; for a window of this process owned by another thread, asked with a 50 ms time-out
    // (empty when that thread does not answer), so a lookup never blocks on a busy thread.
    virtual std::size_t ReadTitle(WindowHandle window, std::span<char16_t> buffer) const = 0;
    virtual std::size_t ReadClassName(WindowHandle window, std::span<char16_t> buffer) const = 0;
    // The child of class "Windows.UI.Core.CoreWindow" of a hosting frame window, or null.
    virtual WindowHandle FindHostedCoreWindow(WindowHandle frame) const = 0;
    // The full image path of a process; 0 when it cannot be opened or queried.
    virtual std::size_t ReadProcessImagePath(std::uint32_t processId, std::span<char16_t> buffer) const = 0;
    // The window's visible rectangle; nothing when it cannot be read.
    virtual std::optional<ScreenRect> VisibleWindowRect(WindowHandle window) const = 0;
    // The full rectangle of the monitor nearest to the window (the primary monitor for null).
    virtual ScreenRect MonitorRectOfWindow(WindowHandle window) const = 0;
};

// Knows no window: every fact is empty and no window is full screen.
class NullWindowFactsProvider final : public IWindowFactsProvider {
public:
    ScreenRect MonitorRectAt(ScreenPoint) const override { return {}; }
    WindowHandle RootWindow(WindowHandle window) const override { return window; }
    WindowOwner Owner(WindowHandle) const override { return {}; }
    std::size_t ReadTitle(WindowHandle, std::span<char16_t>) const override { return 0; }
    std::size_t ReadClassName(WindowHandle, std::span<char16_t>) const override { return 0; }
    WindowHandle FindHostedCoreWindow(WindowHandle) const override { return nullptr; }
    std::size_t ReadProcessImagePath(std::uint32_t, std::span<char16_t>) const override { return 0; }
    std::optional<ScreenRect> VisibleWindowRect(WindowHandle) const override { return std::nullopt; }
    ScreenRect MonitorRectOfWindow(WindowHandle) const override { return {}; }
};

// The process's provider: the real one on Windows, the null one in the native build.
const IWindowFactsProvider& PlatformWindowFactsProvider();

// Whether the window's visible rectangle exists and equals its monitor's full rectangle exactly.
bool IsFullScreen(const IWindowFactsProvider& provider, WindowHandle window);

}  // namespace vn::input
