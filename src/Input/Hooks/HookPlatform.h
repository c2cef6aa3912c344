#pragma once
// What the hook core asks of the system, and the three posting callbacks of the hook manager. The Win32
// implementation makes the real calls; tests script every answer. Every method is called on the main
// thread inside a hook procedure: none may block, allocate on the common paths, or log.
#include <cstdint>
#include <optional>

#include "Input/InputEvent.h"
#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"

namespace vn::input {

class IHookPlatform {
public:
    virtual ~IHookPlatform() = default;
    virtual bool IsKeyDown(std::uint32_t virtualKey) const = 0;  // GetAsyncKeyState
    virtual WindowHandle WindowFromPoint(ScreenPoint point) const = 0;
    virtual WindowHandle ForegroundWindow() const = 0;
    virtual std::optional<ScreenPoint> CursorPosition() const = 0;
    virtual bool MouseButtonsSwapped() const = 0;
    // The built-in gesture trail still shows a trail: no capture may start.
    virtual bool BuiltInTrailActive() const = 0;
    virtual InputTime Now() const = 0;           // steady clock
    virtual std::uint32_t TickCount() const = 0;  // GetTickCount

    // Posted to the main window (each does nothing without one): WM_APP+0x20, +0x21 (0 upkeep, 1 replay)
    // and +0x24.
    virtual void PostStopAll() = 0;
    virtual void PostTypingGuard(int which) = 0;
    virtual void PostForegroundCheck() = 0;
    // Enabled state 3 was consumed by a press: the controller republishes its hook state.
    virtual void OnNextGestureReenabled() = 0;
};

}  // namespace vn::input
