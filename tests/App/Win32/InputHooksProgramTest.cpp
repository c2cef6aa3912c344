// The program's hooks end to end: Vantrel.exe installs them at start-up, keys typed into a window of
// this (other) process arrive unchanged, and a click into that window is swallowed exactly when the
// mouse_left global event consumes it. Input sent from here counts as the user's only once the program's
// foreground check has trusted this window (every process runs at one integrity level under the test
// prefix), so one priming move goes first.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/MessagePump.h"

namespace vn::testing {
namespace {

std::atomic<int> g_leftPresses{0};

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) ++g_leftPresses;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A window with an edit control, owned by this thread, which pumps while input is sent from another.
class TargetWindow {
public:
    TargetWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TargetProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnHookTargetWindow";
        ::RegisterClassW(&wc);
        frame_ = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 200, 200, 400,
                                   300, nullptr, nullptr, wc.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 30, frame_, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~TargetWindow() { ::DestroyWindow(frame_); }
    void Focus() {
        ::SetForegroundWindow(frame_);
        ::SetFocus(edit_);
        PumpFor(100ms);
    }
    std::wstring EditText() const {
        wchar_t text[128] = {};
        ::GetWindowTextW(edit_, text, 128);
        return text;
    }
    // A point of the frame outside the edit control, in screen coordinates.
    POINT ClickPoint() const { return POINT{200 + 200, 200 + 200}; }

private:
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
};

void SendPumping(std::vector<INPUT> inputs) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (INPUT& input : inputs) {
            ::SendInput(1, &input, sizeof(INPUT));
            std::this_thread::sleep_for(10ms);
        }
        done = true;
    });
    while (!done) PumpFor(5ms);
    sender.join();
    PumpFor(300ms);
}

INPUT Key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT Mouse(DWORD flags, POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(at.x * 65535.0 / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(at.y * 65535.0 / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
}

std::string ClickEventConfig(bool consume) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.draw_buttons.clear();
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::MouseLeft) continue;
        event.enabled = true;
        event.consume_event = consume;
        event.body = config::MakeActionBody("script", "x = 1");
    }
    return config::SerializeConfig(settings);
}

// Starts the program and returns the left presses the target window received for one trusted click,
// after checking that typed keys arrive unchanged.
int ClicksReceived(bool consume) {
    DesktopLock desktop;
    TargetWindow target;
    PortableInstall install(ClickEventConfig(consume));
    EXPECT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    EXPECT_TRUE(run);
    if (!run) return -1;
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(run->WaitUntilNoWindow(L"Vantrel.Startup", 20s));
    target.Focus();

    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    SendPumping({Mouse(0, POINT{10, 10})});
    PumpFor(500ms);

    SendPumping({Key('A', false), Key('A', true), Key('B', false), Key('B', true), Key('1', false), Key('1', true),
                 Key(VK_SPACE, false), Key(VK_SPACE, true)});
    EXPECT_EQ(target.EditText(), L"ab1 ");

    const POINT at = target.ClickPoint();
    g_leftPresses = 0;
    SendPumping({Mouse(0, at), Mouse(MOUSEEVENTF_LEFTDOWN, at), Mouse(MOUSEEVENTF_LEFTUP, at)});
    const int presses = g_leftPresses.load();
    if (window) ProgramRun::PostClose(window);
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    return presses;
}

TEST(InputHooksProgram, AConsumingMouseLeftEventSwallowsATrustedClick) { EXPECT_EQ(ClicksReceived(true), 0); }

TEST(InputHooksProgram, WithoutConsumeTheClickArrives) { EXPECT_EQ(ClicksReceived(false), 1); }

}  // namespace
}  // namespace vn::testing
