// Not a check but a measurement, run by hand under Wine (it is disabled in the suite, since timings
// belong to no test): the real mouse and keyboard procedures' time per call, inside a wrapper hook,
// during a burst of 1,000 SendInput events a second from another thread.
//   vn_tests_input.exe --gtest_also_run_disabled_tests --gtest_filter=*HookLatency*
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "Harness/ProgramHarness.h"
#include "Input/Hooks/Win32/HookProcedures.h"

namespace vn::input {
namespace {

std::vector<double> g_microseconds;
double g_ticksPerMicrosecond = 0;

template <HOOKPROC Procedure>
LRESULT CALLBACK Timed(int code, WPARAM wParam, LPARAM lParam) {
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    const LRESULT result = Procedure(code, wParam, lParam);
    ::QueryPerformanceCounter(&end);
    if (g_microseconds.size() < g_microseconds.capacity())
        g_microseconds.push_back(static_cast<double>(end.QuadPart - start.QuadPart) / g_ticksPerMicrosecond);
    return result;
}

TEST(HookLatencyWin32, DISABLED_ProceduresDuringAThousandEventsASecond) {
    testing::DesktopLock desktop;
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    g_ticksPerMicrosecond = static_cast<double>(frequency.QuadPart) / 1e6;
    g_microseconds.reserve(4000);
    HHOOK mouse = ::SetWindowsHookExW(WH_MOUSE_LL, Timed<MouseHookProc>, nullptr, 0);
    HHOOK keyboard = ::SetWindowsHookExW(WH_KEYBOARD_LL, Timed<KeyboardHookProc>, nullptr, 0);
    ASSERT_TRUE(mouse && keyboard);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) {
            INPUT input{};
            if (i % 2 == 0) {
                input.type = INPUT_MOUSE;
                input.mi.dx = 100 + i % 200;
                input.mi.dy = 100;
                input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            } else {
                input.type = INPUT_KEYBOARD;
                input.ki.wVk = VK_F24;  // an ordinary key no window reacts to
                input.ki.dwFlags = (i % 4 == 1) ? 0 : KEYEVENTF_KEYUP;
            }
            ::SendInput(1, &input, sizeof input);
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000) * (i + 1) / 2);
        }
        done = true;
    });
    while (!done) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    sender.join();
    ::UnhookWindowsHookEx(mouse);
    ::UnhookWindowsHookEx(keyboard);
    ASSERT_FALSE(g_microseconds.empty());
    std::sort(g_microseconds.begin(), g_microseconds.end());
    const auto at = [](double q) { return g_microseconds[static_cast<std::size_t>(q * (g_microseconds.size() - 1))]; };
    std::printf("hook procedures: %zu calls, p50 %.2f us, p99 %.2f us, max %.2f us\n", g_microseconds.size(), at(0.5),
                at(0.99), g_microseconds.back());
}

}  // namespace
}  // namespace vn::input
