/*
 * Stands in for the desktop behind IShellWindowPlatform, so that code which hides, minimizes and
 * restores windows can run without real ones. A test adds windows, sets the switches and the
 * clock, runs the code, and then reads the resulting maps and the log. Requests take effect at
 * once, even those named async, so there is nothing to wait for. State files are kept by path, so
 * what was saved can be loaded again, as after a restart. Timers are only noted and do not fire by
 * themselves.
 */
#pragma once
// A made-up desktop for the tables of windows hidden for scripts: windows with their program, state and
// icon, the tray icons and timers of the owner window, a clock the test moves, the state files in memory,
// and one log of every request that changes something, in order.
#include <map>
#include <string>
#include <vector>

#include "App/Shell/ShellWindowPlatform.h"

namespace vn::app::testing {

struct FakeWindow {
    bool visible = true;
    bool minimized = false;
    WindowHandle root = nullptr;  // itself when null
    std::u16string path = u"C:\\Apps\\tool.exe";
    IconHandle icon = nullptr;    // its own icon; none: the executable's, owned
    ScreenRectangle placed;
};

struct FakeTrayIcon {
    IconHandle icon = nullptr;
    std::u16string tooltip;
};

class FakeShellWindowPlatform final : public IShellWindowPlatform {
public:
    static WindowHandle H(std::uintptr_t value) { return reinterpret_cast<WindowHandle>(value); }
    // Adding a handle again replaces its facts. The reference stays valid until the window is
    // erased, as std::map does not move its elements, so a test can change the window later.
    FakeWindow& Add(WindowHandle window, FakeWindow facts = {}) { return windows[window] = std::move(facts); }

    bool Exists(WindowHandle window) override { return windows.contains(window); }
    // Exists has to come first: indexing the map with an unknown handle would insert a window that
    // is visible by default.
    bool IsVisible(WindowHandle window) override { return Exists(window) && windows[window].visible; }
    bool IsMinimized(WindowHandle window) override { return Exists(window) && windows[window].minimized; }
    WindowHandle Root(WindowHandle window) override {
        return windows[window].root != nullptr ? windows[window].root : window;
    }
    std::u16string ProcessImagePath(WindowHandle window) override {
        return Exists(window) ? windows[window].path : std::u16string{};
    }
    void ShowAsync(WindowHandle window, AsyncShow command) override {
        // Logged before the window is looked up, so a request to a window that is gone still
        // appears in the log but changes nothing.
        log.push_back(Name(window) + (command == AsyncShow::Hide             ? " hide"
                                      : command == AsyncShow::Minimize       ? " minimize"
                                      : command == AsyncShow::Restore        ? " restore"
                                                                             : " show"));
        if (!Exists(window)) return;
        FakeWindow& w = windows[window];
        if (command == AsyncShow::Hide) w.visible = false;
        // Minimize and Restore also make a hidden window visible, whereas ShowNoActivate below
        // leaves the minimized state as it was.
        if (command == AsyncShow::Minimize) w.minimized = true, w.visible = true;
        if (command == AsyncShow::Restore) w.minimized = false, w.visible = true;
        if (command == AsyncShow::ShowNoActivate) w.visible = true;
    }
    void PlaceAndShowAsync(WindowHandle window, const ScreenRectangle& rectangle) override {
        log.push_back(Name(window) + " place");
        windows[window].placed = rectangle;
        windows[window].visible = true;
    }
    void BringToForeground(WindowHandle window) override { log.push_back(Name(window) + " foreground"); }

    // The window's own icon is lent, so owned stays false. Otherwise a handle is made up from the
    // window's, 0x5007 for window 7, and owned tells the caller to destroy it. With an empty path
    // or noIcons set there is no icon at all.
    IconHandle WindowIcon(WindowHandle window, const std::u16string& path, bool& owned) override {
        owned = false;
        if (noIcons) return nullptr;
        if (windows[window].icon != nullptr) return windows[window].icon;
        if (path.empty()) return nullptr;
        owned = true;
        return H(0x5000 + reinterpret_cast<std::uintptr_t>(window));
    }
    IconHandle ApplicationIcon() override { return kApplicationIcon; }
    // Destroyed icons go into their own list and not into the log, so a test can check that owned
    // handles are released and lent ones are not.
    void DestroyIcon(IconHandle icon) override { destroyedIcons.push_back(icon); }
    bool SetTrayIcon(TrayIconChange change, WindowHandle owner, std::uint32_t id, IconHandle icon,
                     std::u16string_view tooltip) override {
        // Refused requests are logged too, so the log shows attempts and trayIcons shows what
        // succeeded. Adding fails for an id already in use or while refuseAdds is set, modifying
        // fails for an unknown id, and both fail without an owner.
        log.push_back((change == TrayIconChange::Add ? "add icon " : "modify icon ") + std::to_string(id));
        if (owner == nullptr) return false;
        if (change == TrayIconChange::Add && (refuseAdds || trayIcons.contains(id))) return false;
        if (change == TrayIconChange::Modify && !trayIcons.contains(id)) return false;
        trayIcons[id] = {icon, std::u16string(tooltip)};
        return true;
    }
    void DeleteTrayIcon(WindowHandle, std::uint32_t id) override {
        log.push_back("delete icon " + std::to_string(id));
        // Deleting an unknown id is logged but has no other effect.
        trayIcons.erase(id);
    }
    void StartTimer(WindowHandle, MainWindowTimer timer, std::chrono::milliseconds interval) override {
        // Starting a timer that already runs replaces its interval, so there is one entry per
        // timer.
        timers[timer] = interval;
    }
    void KillTimer(WindowHandle, MainWindowTimer timer) override { timers.erase(timer); }
    std::uint64_t TickMilliseconds() override { return now; }

    std::vector<config::MinimizedTrayEntry> LoadMinimizedState(const std::u16string& path) override {
        // A path that was never saved gives an empty list, like a first start.
        return minimizedFiles[path];
    }
    void SaveMinimizedState(const std::u16string& path, const std::vector<config::MinimizedTrayEntry>& entries) override {
        // Both kinds of state file log the same word and share one counter, so only the two maps
        // show which kind was saved.
        log.push_back("save");
        ++saves;
        minimizedFiles[path] = entries;
    }
    std::vector<config::HiddenWindowEntry> LoadHiddenState(const std::u16string& path) override {
        return hiddenFiles[path];
    }
    void SaveHiddenState(const std::u16string& path, const std::vector<config::HiddenWindowEntry>& entries) override {
        log.push_back("save");
        ++saves;
        hiddenFiles[path] = entries;
    }

    static std::string Name(WindowHandle window) {
        // The handle is written in decimal, so H(0x10) appears in the log as "w16".
        return "w" + std::to_string(reinterpret_cast<std::uintptr_t>(window));
    }
    bool TimerRuns(MainWindowTimer timer) const { return timers.contains(timer); }

    static inline const IconHandle kApplicationIcon = H(0x9999);
    std::map<WindowHandle, FakeWindow> windows;
    std::map<std::uint32_t, FakeTrayIcon> trayIcons;
    std::map<MainWindowTimer, std::chrono::milliseconds> timers;
    std::map<std::u16string, std::vector<config::MinimizedTrayEntry>> minimizedFiles;
    std::map<std::u16string, std::vector<config::HiddenWindowEntry>> hiddenFiles;
    std::vector<IconHandle> destroyedIcons;
    std::vector<std::string> log;
    bool refuseAdds = false;
    bool noIcons = false;
    int saves = 0;
    // Stands still until a test moves it, so elapsed times are exact.
    std::uint64_t now = 100000;
};

}  // namespace vn::app::testing
