// Registered hotkeys end to end: Vantrel.exe with a global action on Ctrl+Alt+K whose AutoHotkey body
// prints a line. Ctrl+Alt+K sent from this process, with K held down as auto-repeat holds it, runs the
// body once; the stop-all hotkey (Ctrl+Shift+Alt+F9) then prints the recovery notice, and Ctrl+Alt+K
// runs nothing afterwards. Input from here counts as the user's once the program's foreground check has
// trusted this window, so one priming move goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

std::string HotkeyConfig() {
    config::Settings settings = QuietProgramSettings();
    settings.general.ahk_enabled = true;
    settings.general.ahk_executable_path = base::ToUtf16(TestBinaryFolder() + L"\\VantrelAutoHotkeyStandIn.exe");
    const config::Trigger trigger =
        HotkeyTrigger('K', config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Registered);
    settings.application_groups = {GlobalGroup({BodyAction("hotkey-k", "Hotkey K", {trigger}, "ahk", "print pressed\n")})};
    return config::SerializeConfig(settings);
}

// Ctrl+Alt+K with K held for `repeats` auto-repeat presses.
std::vector<INPUT> CtrlAltK(int repeats) {
    std::vector<INPUT> keys{KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false)};
    for (int i = 0; i <= repeats; ++i) keys.push_back(KeyInput('K', false));
    keys.insert(keys.end(), {KeyInput('K', true), KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
    return keys;
}

TEST(HotkeyProgram, AHeldRegisteredHotkeyRunsOnceAndTheStopAllHotkeyTurnsHotkeysOff) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VnHotkeyProgramTarget";
    ::RegisterClassW(&wc);
    HWND target = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"hotkey target", WS_POPUP | WS_VISIBLE, 150, 150,
                                    400, 120, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(target, nullptr);
    PortableInstall install(HotkeyConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    ::SetForegroundWindow(target);
    PumpFor(100ms);
    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    move.mi.dx = 300 * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = 200 * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    ::SendInput(1, &move, sizeof(INPUT));
    PumpFor(500ms);

    SendKeysPumping(CtrlAltK(10));
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "AHK: pressed") >= 1; },
                           20s, 20ms));
    PumpFor(1500ms);  // room for a second run, which must not come
    std::vector<std::string> lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
    EXPECT_EQ(CountOf(lines, "AHK: pressed"), 1u);
    EXPECT_EQ(CountOf(lines, "AHK: VN_TriggerKind := \"Hotkey\""), 1u);
    EXPECT_EQ(CountOf(lines, "AHK: VN_ActionName := \"Hotkey K\""), 1u);

    // Stop all: the recovery notice, and hotkeys run nothing until a reload.
    SendKeysPumping({KeyInput(VK_CONTROL, false), KeyInput(VK_SHIFT, false), KeyInput(VK_MENU, false), KeyInput(VK_F9, false), KeyInput(VK_F9, true),
          KeyInput(VK_MENU, true), KeyInput(VK_SHIFT, true), KeyInput(VK_CONTROL, true)});
    const std::string notice = base::Utf16ToUtf8(base::EnglishText(base::StringId::RecoveryToastTitle)) + ": " +
                               base::Utf16ToUtf8(base::EnglishText(base::StringId::RecoveryToastText));
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.SystemOutput.log"), notice) == 1; }, 10s, 20ms));
    SendKeysPumping(CtrlAltK(0));
    PumpFor(1500ms);
    EXPECT_EQ(CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "AHK: pressed"), 1u);

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    ::DestroyWindow(target);
}

}  // namespace
}  // namespace vn::testing
