#pragma once
// Follows which window has the foreground and the keyboard focus. On every change it decides whether the
// program steps aside (a group with auto_disable_while_focused suspends the hooks while its window is in
// front), resets the typed text when the focus moves, ends a capture and rebuilds the key state when the
// desktop switches, tells the listeners, and names once per executable a foreground program that runs
// above the program's integrity level (the hooks and injected input cannot reach it).
//
// The decisions live here; the system's WinEvent hooks, timers and window queries are behind
// IForegroundPlatform, and the controller's enabled state behind IForegroundShell.
//
// Thread: main. The WinEvent callbacks arrive through the main thread's message loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/IForegroundWatcher.h"
#include "App/Shell/WindowHandle.h"

namespace vn::input {
class ApplicationGroupIndex;
}

namespace vn::app {

// The WinEvent ids the watcher hooks.
inline constexpr std::uint32_t kEventSystemForeground = 0x0003;
inline constexpr std::uint32_t kEventSystemDesktopSwitch = 0x0020;
inline constexpr std::uint32_t kEventObjectFocus = 0x8005;
inline constexpr std::uint32_t kEventObjectCloaked = 0x8017;
inline constexpr std::uint32_t kEventObjectUncloaked = 0x8018;

class IForegroundPlatform {
public:
    virtual ~IForegroundPlatform() = default;
    virtual WindowHandle ForegroundWindow() = 0;
    virtual WindowHandle RootWindow(WindowHandle window) = 0;
    // The focused window of the window's thread (GetGUIThreadInfo); null when none or unreadable.
    virtual WindowHandle ThreadFocusWindow(WindowHandle window) = 0;
    // Nothing when the attribute cannot be read.
    virtual std::optional<bool> IsCloaked(WindowHandle window) = 0;
    // Publishes which foreground window's injected input counts as the user's; returns its process's
    // integrity level (0 when unreadable).
    virtual std::uint32_t CheckForegroundElevation() = 0;
    virtual std::uint32_t OwnIntegrityLevel() = 0;
    // True also when it cannot be read.
    virtual bool HasUiAccess() = 0;
    // The executable file name of the window's process; empty when unknown.
    virtual std::u16string ExecutableName(WindowHandle window) = 0;
    // The root's visible rectangle equals its monitor's full rectangle.
    virtual bool IsFullScreen(WindowHandle window) = 0;
    virtual void InstallHooks() = 0;
    virtual void RemoveHooks() = 0;
    virtual void StartPollTimer() = 0;  // main-window timer 7, every second
    virtual void StopPollTimer() = 0;
    virtual void StartRetryTimer() = 0;  // main-window timer 11, 100 ms
    virtual void StopRetryTimer() = 0;
    // A desktop switch: end a capture; with the keyboard hook in, rebuild the key state.
    virtual void OnDesktopSwitch() = 0;
    virtual void ResetTypedText() = 0;
    virtual void PrintSystemLine(std::u16string_view line) = 0;
};

class IForegroundShell {
public:
    virtual ~IForegroundShell() = default;
    // 0 enabled, 1 disabled by the user, 2 suspended for a focused group, 3 the next stroke passes.
    virtual std::uint8_t EnabledState() = 0;
    // To state 2 with the group's name for the tray, the hooks suspended.
    virtual void SuspendForGroup(std::u16string_view groupName) = 0;
    // From state 2 back to 0, the hooks resumed.
    virtual void ResumeFromSuspension() = 0;
    virtual void SetNoGlobalActionsNotice(bool on, std::u16string_view groupName) = 0;
};

// The window of the latest focus event, for the script builtins (any thread).
WindowHandle PublishedLastFocusWindow();

class ForegroundWatcher final : public IForegroundWatcher {
public:
    using IndexSource = std::function<std::shared_ptr<const input::ApplicationGroupIndex>()>;

    ForegroundWatcher(IForegroundPlatform& platform, IForegroundShell& shell, IndexSource index);
    ~ForegroundWatcher() override;

    void Start(bool fullScreenPoll) override;
    void Stop() override;
    bool IsActive() const override { return started_; }
    void OnForegroundChanged(WindowHandle window) override;
    void CheckForegroundElevation() override { platform_.CheckForegroundElevation(); }
    void AddListener(std::function<void(WindowHandle)> listener) override;
    void PollFullScreen() override;
    void RetryForegroundChange() override;

    void OnWinEvent(std::uint32_t event, WindowHandle window, std::int32_t objectId, std::int32_t childId);
    void ApplyForegroundWindow(WindowHandle window);
    void WarnElevatedForeground(WindowHandle window, std::uint32_t level);

    bool FullScreen() const { return fullScreen_; }
    WindowHandle LastForegroundWindow() const { return lastForeground_; }

private:
    bool IsCloaked(WindowHandle window) { return platform_.IsCloaked(window).value_or(false); }

    IForegroundPlatform& platform_;
    IForegroundShell& shell_;
    IndexSource indexSource_;
    std::vector<std::u16string> warnedExecutables_;
    bool started_ = false;
    bool pollFullScreen_ = false;
    bool fullScreen_ = false;
    bool retryPending_ = false;
    bool resetInsideWindow_ = false;  // text_expansion.reset_on_focus_inside_window
    WindowHandle lastFocusWindow_ = nullptr;
    std::int32_t lastFocusObject_ = 0;
    std::int32_t lastFocusChild_ = 0;
    std::shared_ptr<const input::ApplicationGroupIndex> index_;
    WindowHandle lastForeground_ = nullptr;
    std::vector<std::function<void(WindowHandle)>> listeners_;
};

}  // namespace vn::app
