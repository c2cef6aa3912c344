// Not a check but a measurement, run by hand under Wine (it is disabled in the suite, since timings
// belong to no test; scripts/measure.sh runs it on the optimised build): the real mouse and keyboard
// procedures' time per call, inside a wrapper hook, during a burst of 1,000 SendInput events a second
// from another thread; beside them, as the floor of this Wine, procedures that only pass the event on,
// and the procedures' own work without the passing on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <type_traits>
#include <vector>

#include "Harness/ProgramHarness.h"
#include "Input/Hooks/Win32/HookProcedures.h"

namespace vn::input {
namespace {

std::vector<double> g_microseconds;
std::vector<double> g_bareMicroseconds;
double g_ticksPerMicrosecond = 0;

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) { return ::CallNextHookEx(nullptr, code, wParam, lParam); }

template <HOOKPROC Procedure, std::vector<double>* Samples>
LRESULT CALLBACK Timed(int code, WPARAM wParam, LPARAM lParam) {
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    const LRESULT result = Procedure(code, wParam, lParam);
    ::QueryPerformanceCounter(&end);
    if (Samples->size() < Samples->capacity())
        Samples->push_back(static_cast<double>(end.QuadPart - start.QuadPart) / g_ticksPerMicrosecond);
    return result;
}

std::vector<double> g_coreMicroseconds;

// The procedures' own work alone: what the hook core takes for the event, before it is passed on.
template <typename Record>
LRESULT TimedCore(int code, WPARAM wParam, LPARAM lParam, Record record) {
    if (code == HC_ACTION && g_coreMicroseconds.size() < g_coreMicroseconds.capacity()) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        HookVerdict verdict;
        if constexpr (std::is_same_v<Record, MouseHookRecord>) verdict = ProcessHookCore().OnMouse(record);
        else verdict = ProcessHookCore().OnKeyboard(record);
        ::QueryPerformanceCounter(&end);
        g_coreMicroseconds.push_back(static_cast<double>(end.QuadPart - start.QuadPart) / g_ticksPerMicrosecond);
        if (verdict == HookVerdict::Swallow) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CoreMouse(int code, WPARAM wParam, LPARAM lParam) {
    const auto& raw = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    return TimedCore(code, wParam, lParam,
                     MouseHookRecord{static_cast<std::uint32_t>(wParam), {raw.pt.x, raw.pt.y}, raw.mouseData, raw.flags,
                                     raw.time, static_cast<std::uint64_t>(raw.dwExtraInfo)});
}

LRESULT CALLBACK CoreKeyboard(int code, WPARAM wParam, LPARAM lParam) {
    const auto& raw = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    return TimedCore(code, wParam, lParam,
                     KeyboardHookRecord{static_cast<std::uint32_t>(wParam), raw.vkCode, raw.scanCode, raw.flags, raw.time,
                                        static_cast<std::uint64_t>(raw.dwExtraInfo)});
}

void Report(const char* what, std::vector<double>& samples) {
    ASSERT_FALSE(samples.empty());
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    std::printf("%s: %zu calls, p50 %.2f us, p99 %.2f us, max %.2f us\n", what, samples.size(), at(0.5), at(0.99),
                samples.back());
}

// One burst with the pair of procedures as the only hooks of this process.
void TimeBurst(HOOKPROC mouseProcedure, HOOKPROC keyboardProcedure) {
    HHOOK mouse = ::SetWindowsHookExW(WH_MOUSE_LL, mouseProcedure, nullptr, 0);
    HHOOK keyboard = ::SetWindowsHookExW(WH_KEYBOARD_LL, keyboardProcedure, nullptr, 0);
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
}

TEST(HookLatencyWin32, DISABLED_ProceduresDuringAThousandEventsASecond) {
    testing::DesktopLock desktop;
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    g_ticksPerMicrosecond = static_cast<double>(frequency.QuadPart) / 1e6;
    g_microseconds.reserve(4000);
    g_bareMicroseconds.reserve(4000);
    g_coreMicroseconds.reserve(4000);
    TimeBurst(Timed<MouseHookProc, &g_microseconds>, Timed<KeyboardHookProc, &g_microseconds>);
    TimeBurst(Timed<PassOn, &g_bareMicroseconds>, Timed<PassOn, &g_bareMicroseconds>);
    TimeBurst(CoreMouse, CoreKeyboard);
    Report("hook procedures", g_microseconds);
    Report("procedures that only pass the event on", g_bareMicroseconds);
    Report("hook procedures' own work, before passing the event on", g_coreMicroseconds);
}

}  // namespace
}  // namespace vn::input
