/*
 * Answers the foreground watcher's questions through Win32 calls and feeds it window events.
 * InstallHooks publishes this object in a file-level pointer, because a WinEvent callback carries
 * no context pointer of its own; OnEvent then passes events to the watcher given to SetWatcher.
 * Timers and the typed-text reset go through callbacks given at construction, while a desktop
 * switch acts on the process-wide hook core.
 */
#include "App/Win32/ForegroundPlatformWin32.h"

#include <dwmapi.h>

#include "App/Shell/MainWindowTimers.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Win32/UniqueHandle.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Win32/InputHookManager.h"
#include "Input/Win32/WindowIdentityQueries.h"
#include "Input/WindowFactsProvider.h"

namespace vn::app {
namespace {

constexpr UINT kPollMs = 1000;
constexpr UINT kRetryMs = 100;
// Slot i of hooks_ holds the hook for entry i, so this list and the array in the header must keep
// the same length.
constexpr std::array<DWORD, 5> kHookedEvents{EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED,
                                             EVENT_OBJECT_FOCUS, EVENT_SYSTEM_DESKTOPSWITCH};

// The platform whose watcher the WinEvent callback serves (main thread only).
ForegroundPlatformWin32* g_published = nullptr;

HWND Hwnd(WindowHandle window) { return static_cast<HWND>(window); }

}  // namespace

ForegroundPlatformWin32::ForegroundPlatformWin32(TimerControl timers, std::function<bool()> keyboardHookInstalled,
                                                 std::function<void()> resetTypedText)
    : timers_(std::move(timers)),
      keyboardHookInstalled_(std::move(keyboardHookInstalled)),
      resetTypedText_(std::move(resetTypedText)) {}

ForegroundPlatformWin32::~ForegroundPlatformWin32() { RemoveHooks(); }

void CALLBACK ForegroundPlatformWin32::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId,
                                               DWORD, DWORD) {
    // Events that arrive before a watcher is set, or after RemoveHooks has cleared the pointer,
    // are dropped.
    if (g_published && g_published->watcher_)
        g_published->watcher_->OnWinEvent(event, window, static_cast<std::int32_t>(objectId),
                                          static_cast<std::int32_t>(childId));
}

void ForegroundPlatformWin32::InstallHooks() {
    g_published = this;
    // Each hook's range starts and ends at one event, so the many event codes between the listed
    // ones never reach the callback.
    for (std::size_t i = 0; i < kHookedEvents.size(); ++i) {
        // A second call keeps the hooks already in and tries again only those that are missing.
        if (hooks_[i]) continue;
        // A hook that fails leaves its event unobserved; the others still work.
        hooks_[i] = ::SetWinEventHook(kHookedEvents[i], kHookedEvents[i], nullptr, &ForegroundPlatformWin32::OnEvent, 0,
                                      0, WINEVENT_OUTOFCONTEXT);
    }
}

void ForegroundPlatformWin32::RemoveHooks() {
    for (HWINEVENTHOOK& hook : hooks_) {
        if (hook) ::UnhookWinEvent(hook);
        hook = nullptr;
    }
    // Another instance that has published itself since then keeps its events.
    if (g_published == this) g_published = nullptr;
}

WindowHandle ForegroundPlatformWin32::RootWindow(WindowHandle window) { return ::GetAncestor(Hwnd(window), GA_ROOT); }

WindowHandle ForegroundPlatformWin32::ThreadFocusWindow(WindowHandle window) {
    const DWORD thread = ::GetWindowThreadProcessId(Hwnd(window), nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Thread 0 must be caught first: GetGUIThreadInfo would take it as the foreground thread and
    // could report the focus of an unrelated window.
    if (thread == 0 || !::GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

std::optional<bool> ForegroundPlatformWin32::IsCloaked(WindowHandle window) {
    DWORD cloaked = 0;
    // A failed query stays distinct from a window that is known not to be cloaked.
    if (FAILED(::DwmGetWindowAttribute(Hwnd(window), DWMWA_CLOAKED, &cloaked, sizeof cloaked))) return std::nullopt;
    // The attribute holds flags for the reason, so any nonzero value means cloaked.
    return cloaked != 0;
}

std::uint32_t ForegroundPlatformWin32::CheckForegroundElevation() { return vn::app::CheckForegroundElevation(); }
std::uint32_t ForegroundPlatformWin32::OwnIntegrityLevel() { return vn::app::OwnIntegrityLevel(); }

bool ForegroundPlatformWin32::HasUiAccess() {
    // The query runs on the first call; later calls return the stored answer.
    static const bool uiAccess = [] {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
        base::UniqueHandle owned(token);
        DWORD value = 0;
        DWORD size = 0;
        // Unreadable counts as having it: the notice is then never shown rather than shown wrongly.
        if (!::GetTokenInformation(token, ::TokenUIAccess, &value, sizeof value, &size)) return true;
        return value != 0;
    }();
    return uiAccess;
}

std::u16string ForegroundPlatformWin32::ExecutableName(WindowHandle window) {
    return input::GetWindowIdentity(Hwnd(window)).executableName;
}

bool ForegroundPlatformWin32::IsFullScreen(WindowHandle window) {
    HWND root = ::GetAncestor(Hwnd(window), GA_ROOT);
    // When no root ancestor is found, the window itself is judged.
    return input::IsFullScreen(input::PlatformWindowFactsProvider(), root ? root : window);
}

void ForegroundPlatformWin32::StartPollTimer() { timers_(TimerId(MainWindowTimer::FullScreenPoll), kPollMs, true); }
void ForegroundPlatformWin32::StopPollTimer() { timers_(TimerId(MainWindowTimer::FullScreenPoll), 0, false); }
void ForegroundPlatformWin32::StartRetryTimer() { timers_(TimerId(MainWindowTimer::ForegroundRetry), kRetryMs, true); }
void ForegroundPlatformWin32::StopRetryTimer() { timers_(TimerId(MainWindowTimer::ForegroundRetry), 0, false); }

void ForegroundPlatformWin32::OnDesktopSwitch() {
    input::HookCore& core = input::ProcessHookCore();
    core.PostCaptureEndedEvent();
    // The capture end above is posted in either case, but key state is rebuilt and the hook call
    // tick renewed only while the keyboard hook is in.
    if (keyboardHookInstalled_ && keyboardHookInstalled_()) {
        core.ResyncKeyboardState();
        core.SetLastHookCallTick(::GetTickCount());
    }
}

void ForegroundPlatformWin32::PrintSystemLine(std::u16string_view line) { base::PrintSystemLine(line); }

}  // namespace vn::app
