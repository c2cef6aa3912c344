#pragma once
// Windows that scripts minimized to tray icons of their own (TrayMinimizeWindow): the table of them,
// their icons on the main window, their restore at the rectangle they had, the drop of windows that
// died, the icons again after the shell restarts, and minimized_tray.dat, which mirrors the table so that
// a run after a crash gives the still-hidden windows their icons back.
//
// No window is left hidden for good: the file is written before a new window is hidden, and nothing is
// hidden before the table has its owner window and state file (set before the Load script can run).
// Hiding and restoring are requests the other program's thread carries out when it runs, so a hung
// program never stalls the main thread.
//
// Thread: main.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "App/Shell/ShellWindowPlatform.h"

namespace vn::app {

// A request of TrayMinimizeWindow as the table takes it over (with its icon, when owned).
struct MinimizeRequest {
    WindowHandle window = nullptr;
    IconHandle icon = nullptr;
    bool iconOwned = false;
    std::u16string executablePath;
    std::u16string title;  // at most 255 units are kept
    ScreenRectangle rectangle;
};

// The tooltip of a per-window icon (at most 127 units): a longer title is cut and followed by the
// ellipsis, never between the two halves of a surrogate pair.
std::u16string MakeTitleTooltip(std::u16string_view title, std::u16string_view ellipsis);

class MinimizedToTrayWindows {
public:
    explicit MinimizedToTrayWindows(IShellWindowPlatform& platform) : platform_(platform) {}
    ~MinimizedToTrayWindows();
    MinimizedToTrayWindows(const MinimizedToTrayWindows&) = delete;
    MinimizedToTrayWindows& operator=(const MinimizedToTrayWindows&) = delete;

    void Minimize(MinimizeRequest request);
    // A per-window icon's callback; only a left or right button release restores.
    void OnIconCallback(std::uint32_t iconId, std::uint32_t mouseMessage);
    void RestoreAll();
    // "TaskbarCreated": every living window's icon again (added, else modified).
    void ReaddIcons();
    // Gives the table its owner window and state file, then adopts the windows the file lists that are
    // still the same programs' windows.
    void RestoreAfterRestart(WindowHandle owner, std::u16string statePath);
    // Timer 3: drops the entries whose window is gone.
    void Upkeep();

    std::size_t Size() const { return table_.size(); }

private:
    struct Entry {
        WindowHandle window = nullptr;
        std::uint32_t iconId = 0;
        IconHandle icon = nullptr;
        bool iconOwned = false;
        std::u16string executablePath;
        std::u16string title;
        ScreenRectangle rectangle;
    };

    bool SetIcon(const Entry& entry, TrayIconChange change);
    void DropIcon(Entry& entry);
    void Restore(Entry& entry);
    void HideBehindIcon(Entry entry);
    void SaveState();
    void StopTimerWhenEmpty();

    IShellWindowPlatform& platform_;
    WindowHandle owner_ = nullptr;
    std::u16string statePath_;
    std::unordered_map<WindowHandle, Entry, WindowHandleHash> table_;
    std::uint32_t nextIconId_ = 1000;  // never reused within a run; the main icon is 1
};

}  // namespace vn::app
