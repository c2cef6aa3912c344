#pragma once
// What the tables of windows the shell hides for scripts (behind tray icons of their own, or outright)
// need of the desktop: facts about other programs' windows, show and position requests that never wait
// on those programs, the per-window tray icons, the main window's timers, the tick clock and the two
// state files. Windows supplies the real one (App/Win32/ShellWindowPlatformWin32.h); tests a fake.
//
// Thread: main for everything, except ShowAsync, Exists and IsVisible, which run threads also reach
// through the hidden-window table's reservations.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "App/Shell/MainWindowTimers.h"
#include "App/Shell/WindowHandle.h"
#include "Base/Strings/StringId.h"
#include "Storage/StateFiles.h"

namespace vn::app {

using IconHandle = void*;

// Screen coordinates, as the state files keep them.
struct ScreenRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const ScreenRectangle&) const = default;
};

// ShowWindowAsync's commands the tables use.
enum class AsyncShow { Hide = 0, ShowNoActivate = 8, Minimize = 6, Restore = 9 };

enum class TrayIconChange { Add, Modify };

class IShellWindowPlatform {
public:
    virtual ~IShellWindowPlatform() = default;

    // Window facts. None of them waits on the window's thread.
    virtual bool Exists(WindowHandle window) = 0;
    virtual bool IsVisible(WindowHandle window) = 0;
    virtual bool IsMinimized(WindowHandle window) = 0;
    virtual WindowHandle Root(WindowHandle window) = 0;
    // The full image path of the window's process, empty when it cannot be read.
    virtual std::u16string ProcessImagePath(WindowHandle window) = 0;

    // Requests the window's thread carries out when it next runs: the caller never waits on it.
    virtual void ShowAsync(WindowHandle window, AsyncShow command) = 0;
    // Moves and sizes the window to the rectangle and shows it, without changing its z-order.
    virtual void PlaceAndShowAsync(WindowHandle window, const ScreenRectangle& rectangle) = 0;
    virtual void BringToForeground(WindowHandle window) = 0;

    // An icon for the window (its own, its class's, else its executable's, which the caller then owns);
    // null when none is found.
    virtual IconHandle WindowIcon(WindowHandle window, const std::u16string& executablePath, bool& owned) = 0;
    virtual IconHandle ApplicationIcon() = 0;  // the system's, never destroyed
    virtual void DestroyIcon(IconHandle icon) = 0;
    // A per-window icon on the owner window (callback message WM_APP + 0x13); false when refused.
    virtual bool SetTrayIcon(TrayIconChange change, WindowHandle owner, std::uint32_t id, IconHandle icon,
                             std::u16string_view tooltip) = 0;
    virtual void DeleteTrayIcon(WindowHandle owner, std::uint32_t id) = 0;

    virtual void StartTimer(WindowHandle owner, MainWindowTimer timer, std::chrono::milliseconds interval) = 0;
    virtual void KillTimer(WindowHandle owner, MainWindowTimer timer) = 0;
    // Milliseconds since the system started; it never goes back.
    virtual std::uint64_t TickMilliseconds() = 0;

    // The state files: a missing or unreadable one reads as empty; a write failure is not reported.
    virtual std::vector<config::MinimizedTrayEntry> LoadMinimizedState(const std::u16string& path) = 0;
    virtual void SaveMinimizedState(const std::u16string& path, const std::vector<config::MinimizedTrayEntry>& entries) = 0;
    virtual std::vector<config::HiddenWindowEntry> LoadHiddenState(const std::u16string& path) = 0;
    virtual void SaveHiddenState(const std::u16string& path, const std::vector<config::HiddenWindowEntry>& entries) = 0;
};

// The tables' hash: 64-bit FNV-1a over the eight bytes of the handle's value.
struct WindowHandleHash {
    std::size_t operator()(WindowHandle window) const noexcept {
        auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
        std::uint64_t hash = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i, value >>= 8) hash = (hash ^ (value & 0xFF)) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

// A console line of the form "... %d of %d." in the user interface language (English when a
// translation does not take the two numbers), cut to maxUnits.
std::u16string FormatCountLine(base::StringId id, std::int64_t count, std::int64_t of, std::size_t maxUnits);

inline std::uint64_t HandleValue(WindowHandle window) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}
inline WindowHandle HandleFromValue(std::uint64_t value) {
    return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(value));
}

}  // namespace vn::app
