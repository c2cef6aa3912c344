#pragma once
// Everything the Mouse and Keyboard builtins ask of the system besides sending input records (which go
// through the input layer's sink, Input/Injection/InputSink.h), in one seam: key and cursor state, the pointer speed, keyboard layouts and locale names, the few window calls
// they make, and plain pauses. The Windows build makes the real calls (a thin layer); the native
// build's stand-in knows nothing (no key down, no cursor, no window, no locale). Tests install a recording fake with ScopedInputPlatformOverride.
//
// Thread: any run thread. The Windows layer holds no state; a fake guards its own.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Input/MonitorGeometry.h"
#include "Input/ScreenGeometry.h"
#include "Scripting/Value.h"

namespace vn::scripting {

class IInputPlatform {
public:
    virtual ~IInputPlatform() = default;

    // One SendInput call: the number of records the system inserted.
    // A plain pause (the modifier wait's polling).
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // GetTickCount64.
    virtual std::uint64_t TickCount() = 0;

    // GetAsyncKeyState and GetKeyState, as the system returns them.
    virtual std::int16_t AsyncKeyState(int virtualKey) = 0;
    virtual std::int16_t KeyState(int virtualKey) = 0;

    // SM_SWAPBUTTON, read at each call.
    virtual bool ButtonsSwapped() = 0;
    virtual std::optional<input::ScreenPoint> CursorPosition() = 0;
    virtual bool SetCursorPosition(input::ScreenPoint point) = 0;
    // ClipCursor; none releases the confinement.
    virtual bool ClipCursor(const std::optional<input::ScreenRect>& rect) = 0;
    // The CursorShape constant of the current cursor (Unknown 0 when it cannot be read).
    virtual std::int64_t CursorShape() = 0;
    // SPI_GETMOUSESPEED; none when the system does not answer.
    virtual std::optional<int> MouseSpeed() = 0;
    // SPI_SETMOUSESPEED; with broadcast the change is announced (SPIF_SENDCHANGE), never written to
    // the user's profile.
    virtual bool SetMouseSpeed(int speed, bool broadcast) = 0;

    virtual bool IsWindow(WindowHandle window) = 0;
    // The client area's top-left corner on the screen, the window's and its monitor's DPI and the
    // layout direction; none for a stale window.
    virtual std::optional<app::ClientOrigin> ClientOriginWithDpi(WindowHandle window) = 0;
    // The window of the latest keyboard-focus event; null until the foreground watcher publishes one.
    virtual WindowHandle LastFocusWindow() = 0;
    // The root ancestor of the foreground window; null when there is none.
    virtual WindowHandle ForegroundRootWindow() = 0;
    // WM_APPCOMMAND with the command in lParam's high word, 1000 ms at most; true when answered.
    virtual bool SendAppCommand(WindowHandle target, std::uint32_t command) = 0;

    // The layout of the foreground window's thread.
    virtual std::uintptr_t ForegroundKeyboardLayout() = 0;
    // The layout of the window's thread; none for a null or stale window or thread 0.
    virtual std::optional<std::uintptr_t> WindowKeyboardLayout(WindowHandle window) = 0;
    // VkKeyScanExW: low byte the key, high byte the shift state; 0xFFFF when no key types it.
    virtual std::uint16_t KeyScan(char16_t unit, std::uintptr_t layout) = 0;
    // GetKeyboardLayoutList, at most 64.
    virtual std::vector<std::uintptr_t> InstalledKeyboardLayouts() = 0;
    // Posts WM_INPUTLANGCHANGEREQUEST (wParam 0, lParam the layout).
    virtual bool PostLayoutRequest(WindowHandle window, std::uintptr_t layout) = 0;
    // LocaleNameToLCID (flags 0): 0 when unknown.
    virtual std::uint32_t LocaleNameToLcid(std::u16string_view name) = 0;
    // LCIDToLocaleName: empty when the id names no locale.
    virtual std::u16string LcidToLocaleName(std::uint16_t languageId) = 0;
};

// The platform's own layer (the Windows calls, or the native stand-in).
IInputPlatform& PlatformInputPlatform();
// A test's override, else the platform's.
IInputPlatform& CurrentInputPlatform();

class ScopedInputPlatformOverride {
public:
    explicit ScopedInputPlatformOverride(IInputPlatform& platform);
    ~ScopedInputPlatformOverride();
    ScopedInputPlatformOverride(const ScopedInputPlatformOverride&) = delete;
    ScopedInputPlatformOverride& operator=(const ScopedInputPlatformOverride&) = delete;

private:
    IInputPlatform* previous_;
};

}  // namespace vn::scripting
