/*
 * Turns window events and timer ticks into one record of the foreground window, and suspends or
 * resumes the program by the application group found for it. OnWinEvent filters out stale, early
 * and cloaked windows; what remains goes through OnForegroundChanged, which drops repeats, applies
 * the group and then calls the listeners. The group index is taken in Start and held until Stop,
 * so a different index takes effect only after a Stop and a new Start. Without an index no group
 * is applied, but listeners still hear of changes.
 */
#include "App/Shell/ForegroundWatcher.h"

#include <algorithm>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/LastFocusWindow.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

// Only A to Z are folded, 'A' (65) to 'a' (97); other letters must match exactly, so Ä and ä
// differ.
bool SameNameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

WindowHandle PublishedLastFocusWindow() { return input::LastFocusWindow(); }

ForegroundWatcher::ForegroundWatcher(IForegroundPlatform& platform, IForegroundShell& shell, IndexSource index)
    : platform_(platform), shell_(shell), indexSource_(std::move(index)) {}

ForegroundWatcher::~ForegroundWatcher() { Stop(); }

void ForegroundWatcher::Start(bool fullScreenPoll) {
    if (started_) return;
    index_ = indexSource_ ? indexSource_() : nullptr;
    resetInsideWindow_ = index_ && index_->Settings().text_expansion.reset_on_focus_inside_window;
    pollFullScreen_ = fullScreenPoll;
    platform_.InstallHooks();
    started_ = true;
    if (pollFullScreen_) platform_.StartPollTimer();
    platform_.CheckForegroundElevation();
    if (WindowHandle foreground = platform_.ForegroundWindow()) {
        // Recorded and applied directly, not through OnForegroundChanged, so listeners are not
        // told of the window already in front at the start.
        lastForeground_ = foreground;
        ApplyForegroundWindow(foreground);
    }
}

// Listeners and the executables already warned about are kept, so a restart repeats no notice.
void ForegroundWatcher::Stop() {
    if (!started_) return;
    platform_.RemoveHooks();
    if (pollFullScreen_) platform_.StopPollTimer();
    if (retryPending_) platform_.StopRetryTimer();
    retryPending_ = false;
    index_.reset();
    lastForeground_ = nullptr;
    pollFullScreen_ = fullScreen_ = false;
    started_ = false;
}

void ForegroundWatcher::AddListener(std::function<void(WindowHandle)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void ForegroundWatcher::OnWinEvent(std::uint32_t event, WindowHandle window, std::int32_t objectId, std::int32_t childId) {
    if (!started_) return;
    if (event == kEventSystemDesktopSwitch) {
        platform_.OnDesktopSwitch();
        return;
    }
    if (!window) return;
    if (event == kEventSystemForeground) {
        WindowHandle foreground = platform_.ForegroundWindow();
        const std::uint32_t level = platform_.CheckForegroundElevation();
        // The uncloak branch at the end picks this window up once it is shown, if it is still in
        // front.
        if (IsCloaked(window)) return;
        WarnElevatedForeground(foreground, level);
        if (foreground && foreground != window) {
            // The event came before the switch finished: look again shortly.
            if (!retryPending_) platform_.StartRetryTimer();
            retryPending_ = true;
            return;
        }
        OnForegroundChanged(window);
        return;
    }
    if (event == kEventObjectFocus) {
        input::PublishLastFocusWindow(window);
        if (window != lastFocusWindow_) {
            // A focus event of a window whose thread has already moved the focus back is stale.
            WindowHandle threadFocus = platform_.ThreadFocusWindow(window);
            // Example: the last focus was A and the event names B, but the thread's focus is A
            // again; the typed text is kept.
            if (threadFocus && threadFocus != window && threadFocus == lastFocusWindow_) return;
        } else if (objectId == lastFocusObject_ && childId == lastFocusChild_) {
            return;
        }
        // Taken before the fields below are overwritten, or every event would look like a move
        // inside one window.
        const bool sameWindow = window == lastFocusWindow_;
        lastFocusWindow_ = window;
        lastFocusObject_ = objectId;
        lastFocusChild_ = childId;
        if (sameWindow && !resetInsideWindow_) return;
        platform_.ResetTypedText();
        if (sameWindow) return;
        // A focus event can also reveal a foreground change not yet recorded: its root must be in
        // front and differ from lastForeground_.
        WindowHandle root = platform_.RootWindow(window);
        if (!root || root == lastForeground_) return;
        WindowHandle foreground = platform_.ForegroundWindow();
        if (root != foreground) return;
        if (IsCloaked(foreground)) return;
        OnForegroundChanged(foreground);
        return;
    }
    if (event == kEventObjectUncloaked && objectId == 0 && childId == 0 && window == platform_.ForegroundWindow())
        OnForegroundChanged(window);
}

// Takes whatever window is in front now, which need not be the one whose event started the timer.
void ForegroundWatcher::RetryForegroundChange() {
    if (retryPending_) platform_.StopRetryTimer();
    retryPending_ = false;
    if (!started_) return;
    WindowHandle foreground = platform_.ForegroundWindow();
    if (foreground && !IsCloaked(foreground)) OnForegroundChanged(foreground);
}

void ForegroundWatcher::PollFullScreen() {
    if (!started_ || !pollFullScreen_ || !index_) return;
    WindowHandle foreground = platform_.ForegroundWindow();
    if (!foreground || foreground != lastForeground_) return;
    // Only a flip of the full-screen state repeats the group lookup; the window is the same, so
    // listeners are not called.
    if (platform_.IsFullScreen(foreground) != fullScreen_) ApplyForegroundWindow(foreground);
}

void ForegroundWatcher::OnForegroundChanged(WindowHandle window) {
    if (window == lastForeground_) return;
    // Recorded before the listeners run, so a nested call for the same window returns at once.
    lastForeground_ = window;
    ApplyForegroundWindow(window);
    for (const auto& listener : listeners_) listener(window);
}

void ForegroundWatcher::ApplyForegroundWindow(WindowHandle window) {
    if (!index_) return;
    if (pollFullScreen_) fullScreen_ = platform_.IsFullScreen(window);
    const config::ApplicationGroup* group = index_->FindGroup(window);
    const bool stepAside = group && group->auto_disable_while_focused;
    const std::uint8_t state = shell_.EnabledState();
    // Only state 2 is resumed, and only 0 and 3 are suspended: a disable by the user (1) survives
    // entering and leaving a group's window.
    if (!stepAside && state == 2) {
        shell_.ResumeFromSuspension();
    } else if (stepAside && state != 1 && state != 2) {
        shell_.SuspendForGroup(base::Utf8ToUtf16(group->name));
    }
    const bool noGlobalActions = group && !group->is_global && !group->bubble_up_to_global;
    shell_.SetNoGlobalActionsNotice(noGlobalActions, noGlobalActions ? base::Utf8ToUtf16(group->name) : std::u16string());
}

void ForegroundWatcher::WarnElevatedForeground(WindowHandle window, std::uint32_t level) {
    // An unreadable level is 0, which never exceeds the own level, so it gives no notice.
    if (!window || platform_.HasUiAccess() || level <= platform_.OwnIntegrityLevel()) return;
    const std::u16string name = platform_.ExecutableName(window);
    if (name.empty()) return;
    if (std::any_of(warnedExecutables_.begin(), warnedExecutables_.end(),
                    [&](const std::u16string& warned) { return SameNameIgnoringAsciiCase(warned, name); }))
        return;
    warnedExecutables_.push_back(name);
    std::u16string text = base::LoadLocalizedString(base::StringId::ElevatedWindowNotice);
    if (const std::size_t at = text.find(u"%1"); at != std::u16string::npos) text.replace(at, 2, name);
    platform_.PrintSystemLine(text);
}

}  // namespace vn::app
