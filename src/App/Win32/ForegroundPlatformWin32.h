#pragma once
// The foreground watcher's view of the system: five out-of-context WinEvent hooks whose callbacks reach
// the published watcher through the main thread's message loop, main-window timers 7 and 11, and the
// window, cloak and token queries.
//
// Thread: main.
#include <windows.h>

#include <array>
#include <functional>

#include "App/Shell/ForegroundWatcher.h"

namespace vn::app {

class ForegroundPlatformWin32 final : public IForegroundPlatform {
public:
    using TimerControl = std::function<void(UINT_PTR id, UINT milliseconds, bool start)>;
    // `timers` starts (or kills) a main-window timer; `keyboardHookInstalled` tells whether a desktop
    // switch has a key state to rebuild; `resetTypedText` forgets the typed text.
    ForegroundPlatformWin32(TimerControl timers, std::function<bool()> keyboardHookInstalled,
                            std::function<void()> resetTypedText);
    ~ForegroundPlatformWin32() override;

    // The watcher that the WinEvent callback serves while the hooks are in.
    void SetWatcher(ForegroundWatcher* watcher) { watcher_ = watcher; }

    WindowHandle ForegroundWindow() override { return ::GetForegroundWindow(); }
    WindowHandle RootWindow(WindowHandle window) override;
    WindowHandle ThreadFocusWindow(WindowHandle window) override;
    std::optional<bool> IsCloaked(WindowHandle window) override;
    std::uint32_t CheckForegroundElevation() override;
    std::uint32_t OwnIntegrityLevel() override;
    bool HasUiAccess() override;
    std::u16string ExecutableName(WindowHandle window) override;
    bool IsFullScreen(WindowHandle window) override;
    void InstallHooks() override;
    void RemoveHooks() override;
    void StartPollTimer() override;
    void StopPollTimer() override;
    void StartRetryTimer() override;
    void StopRetryTimer() override;
    void OnDesktopSwitch() override;
    void ResetTypedText() override { resetTypedText_(); }
    void PrintSystemLine(std::u16string_view line) override;

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId, LONG childId, DWORD thread,
                                 DWORD time);

    TimerControl timers_;
    std::function<bool()> keyboardHookInstalled_;
    std::function<void()> resetTypedText_;
    ForegroundWatcher* watcher_ = nullptr;
    std::array<HWINEVENTHOOK, 5> hooks_{};
};

}  // namespace vn::app
