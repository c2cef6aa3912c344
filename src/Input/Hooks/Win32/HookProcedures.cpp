/*
 * Connects the portable hook core to Windows. Each procedure copies the system's record into a
 * plain struct, hands it to the one process-wide HookCore and turns a Swallow verdict into a
 * nonzero return; other events go on down the hook chain. The core reaches back through
 * Win32HookPlatform, which queries live system state and posts notices to the window stored in
 * g_mainWindow.
 */
#include "Input/Hooks/Win32/HookProcedures.h"

#include <atomic>

#include "Input/Injection/InputBuilders.h"
#include "Input/Presenters/GesturePresenters.h"

namespace vn::input {
namespace {

std::atomic<HWND> g_mainWindow{nullptr};

// PostMessageW queues and returns, so a hook procedure does not wait for the main window to act.
// The handle is loaded once, so the null check and the post use the same value.
void Post(UINT message, WPARAM wParam) {
    if (HWND window = g_mainWindow.load(std::memory_order_acquire)) ::PostMessageW(window, message, wParam, 0);
}

class Win32HookPlatform final : public IHookPlatform {
public:
    bool IsKeyDown(std::uint32_t virtualKey) const override {
        // The top bit means the key is down now; the low bit, pressed since an earlier call, is
        // masked off.
        return (::GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
    }
    WindowHandle WindowFromPoint(ScreenPoint point) const override { return ::WindowFromPoint(POINT{point.x, point.y}); }
    WindowHandle ForegroundWindow() const override { return ::GetForegroundWindow(); }
    std::optional<ScreenPoint> CursorPosition() const override {
        POINT point{};
        // A failed query gives no value, because the zeroed point would pass for a real screen
        // position.
        if (!::GetCursorPos(&point)) return std::nullopt;
        return ScreenPoint{point.x, point.y};
    }
    // The qualified name reaches the free function; unqualified, the method would call itself.
    bool MouseButtonsSwapped() const override { return vn::input::MouseButtonsSwapped(); }
    // While a trail is still on screen no new capture starts.
    bool BuiltInTrailActive() const override { return app::BuiltInTrailActive().load(std::memory_order_acquire); }
    InputTime Now() const override { return InputClock::now(); }
    std::uint32_t TickCount() const override { return ::GetTickCount(); }
    void PostStopAll() override { Post(kHookPostsKeyboardRecovery, 0); }
    void PostTypingGuard(int which) override { Post(kHookPostsTypedOutputNotice, static_cast<WPARAM>(which)); }
    void PostForegroundCheck() override { Post(kHookPostsForegroundNotice, 0); }
    void OnNextGestureReenabled() override { Post(kHookPostsSetEnabledState, 0); }
};

}  // namespace

// Both statics are built on the first call, the platform first because the core is constructed
// with it.
HookCore& ProcessHookCore() {
    static Win32HookPlatform platform;
    static HookCore core(platform, GetInputEventQueue(), SharedHookState(), PhysicalInputLeases());
    return core;
}

void SetHookMainWindow(HWND window) { g_mainWindow.store(window, std::memory_order_release); }
HWND HookMainWindow() { return g_mainWindow.load(std::memory_order_acquire); }

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HC_ACTION) {
        const auto& raw = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const MouseHookRecord record{static_cast<std::uint32_t>(wParam), {raw.pt.x, raw.pt.y}, raw.mouseData,
                                     raw.flags, raw.time, static_cast<std::uint64_t>(raw.dwExtraInfo)};
        // A nonzero result keeps the event from the rest of the chain and from the target window.
        if (ProcessHookCore().OnMouse(record) == HookVerdict::Swallow) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HC_ACTION) {
        const auto& raw = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        const KeyboardHookRecord record{static_cast<std::uint32_t>(wParam), raw.vkCode, raw.scanCode, raw.flags,
                                        raw.time, static_cast<std::uint64_t>(raw.dwExtraInfo)};
        if (ProcessHookCore().OnKeyboard(record) == HookVerdict::Swallow) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The portable header repeats these SDK values by hand, so a mismatch stops the build here.
static_assert(kMouseHookInjected == LLMHF_INJECTED && kMouseHookLowerIlInjected == LLMHF_LOWER_IL_INJECTED);
static_assert(kKeyHookExtended == LLKHF_EXTENDED && kKeyHookLowerIlInjected == LLKHF_LOWER_IL_INJECTED &&
              kKeyHookInjected == LLKHF_INJECTED && kKeyHookUp == LLKHF_UP);
static_assert(kWmMouseHWheel == WM_MOUSEHWHEEL && kWmXButtonUp == WM_XBUTTONUP && kWmSysKeyUp == WM_SYSKEYUP);

}  // namespace vn::input
