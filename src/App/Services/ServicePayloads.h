#pragma once
// Records that other threads hand to the main window's services through the payload table. Each is
// defined by the subsystem that builds and consumes it; the controller only passes them on.
#include <cstdint>

namespace vn::app {

// A hotkey trigger whose registration with the system failed.
struct FailedHotkey {
    std::uint32_t virtualKey = 0;
    std::uint8_t modifiers = 0;  // 0x1 Ctrl, 0x2 Shift, 0x4 Alt, 0x8 Win
};

struct TrayMinimizeRequest;      // a window to minimize to its own tray icon
struct HiddenWindowNotice;       // a window a script hid, with its executable path
struct ConsoleOpenWaiter;        // lets a poster wait until the console window is open
struct ConsoleStateRecord;       // console.toml as loaded off the main thread
struct DrawButtonHandBack;       // a swallowed draw-button press to give back to the application
struct DrawButtonClickHandBack;  // a swallowed draw-button click to give back
struct SwallowedKeyUps;          // virtual keys whose key-up was swallowed during a capture
struct PendingExpansionRequest;  // a text expansion waiting for its boundary
struct AutocorrectMatch;         // a typed word to replace
}  // namespace vn::app
