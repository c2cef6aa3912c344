#pragma once
// Driving the program's diagnostic console from a test: opening it with the tray's Show Console
// command, finding its controls, and typing and clicking into them as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "App/Win32/WineSystemTray.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"

namespace vn::testing {

inline constexpr WPARAM kShowConsole = 40008;
inline constexpr wchar_t kConsoleClass[] = L"VantrelDiagnosticTerminal";

inline std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search{className, {}};
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (WindowClassName(child) == s->className) s->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND OpenConsole(const ProgramRun& run, HWND mainWindow) {
    EXPECT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kShowConsole, 0), 0));
    HWND console = run.WaitForWindow(kConsoleClass, std::chrono::seconds(20));
    if (console) {
        EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(console) != FALSE; }, std::chrono::seconds(10), std::chrono::milliseconds(20)));
    }
    return console;
}

// Starts the program, waits for its start-up to end, runs `beforeOpen`, and opens the console with the
// tray's Show Console command.
inline void StartWithConsole(const PortableInstall& install, std::optional<ProgramRun>& run, HWND& mainWindow, HWND& console,
                      const std::function<void()>& beforeOpen = {}) {
    std::optional<ProgramRun> started = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(started);
    run.emplace(std::move(*started));
    mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    if (beforeOpen) beforeOpen();
    console = OpenConsole(*run, mainWindow);
    ASSERT_NE(console, nullptr);
}

// Typing and clicking pause after each step, so the other process has handled it before the next.
inline bool TypeText(std::wstring_view text) {
    for (const wchar_t c : text) {
        INPUT inputs[2]{};
        inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
        inputs[0].ki.wScan = inputs[1].ki.wScan = c;
        inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
        inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        if (::SendInput(2, inputs, sizeof(INPUT)) != 2) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
}

// A key's press and release, with Ctrl held around them when asked.
inline bool PressKey(WORD key, bool control = false) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (control) add(VK_CONTROL, false);
    add(key, false);
    add(key, true);
    if (control) add(VK_CONTROL, true);
    const bool sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return sent;
}

inline bool ClickAndSettle(POINT screen) {
    const bool sent = vn::testing::ClickAt(screen, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return sent;
}

inline bool ClickInto(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return false;
    return ClickAndSettle({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

inline bool VisibleWindowOfClass(const ProgramRun& run, std::wstring_view className) {
    const HWND window = run.FindWindowOfClass(className);
    return window && ::IsWindowVisible(window);
}

}  // namespace vn::testing
