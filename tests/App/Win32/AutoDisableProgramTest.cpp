// A group with auto_disable_while_focused end to end: Vantrel.exe with a global action on the
// unregistered hotkey Ctrl+Alt+U (its final key consumed) and a group for one of this process's windows
// that turns the program off while that window has the focus. With another window in front the hotkey
// runs its action and the U never arrives; with the group's window in front the U arrives and nothing
// runs; in front again, the other window sees the hotkey consumed once more.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

constexpr wchar_t kQuietClass[] = L"VnAutoDisableQuiet";
constexpr wchar_t kOtherClass[] = L"VnAutoDisableOther";

// The U presses each window received.
int g_quietPresses = 0;
int g_otherPresses = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == 'U') {
        wchar_t name[64]{};
        ::GetClassNameW(window, name, 64);
        ++(std::wstring(name) == kQuietClass ? g_quietPresses : g_otherPresses);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* className, int x) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(WS_EX_TOPMOST, className, className, WS_POPUP | WS_VISIBLE, x, 150, 300, 120, nullptr,
                             nullptr, wc.hInstance, nullptr);
}

std::string AutoDisableConfig() {
    config::Settings settings = QuietProgramSettings();
    config::Trigger trigger = HotkeyTrigger('U', config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Unregistered);
    trigger.hotkey.consume_final_key = true;
    const config::ApplicationGroup global =
        GlobalGroup({BodyAction("ran", "ran", {trigger}, "script", "UtilityPrint(\"ran\");\n")});
    config::ApplicationGroup quiet;
    quiet.id = "quiet";
    quiet.name = "Quiet";
    quiet.auto_disable_while_focused = true;
    config::Qualifier byClass;
    byClass.kind = config::QualifierKind::WindowClassName;
    byClass.match_type = config::MatchType::Exact;
    byClass.value = "VnAutoDisableQuiet";
    quiet.qualifiers = {byClass};
    settings.application_groups = {quiet, global};
    return config::SerializeConfig(settings);
}

std::vector<INPUT> CtrlAltU() {
    return {KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('U', false),
            KeyInput('U', true),         KeyInput(VK_MENU, true),  KeyInput(VK_CONTROL, true)};
}

// Without draw buttons the program has no mouse hook: a Shift tap, which its keyboard hook takes as
// foreign, makes it check the foreground window, whose input then counts as the user's. Until then the
// hook would not see Ctrl held when U comes.
void Prime() {
    SendKeysPumping({KeyInput(VK_SHIFT, false), KeyInput(VK_SHIFT, true)});
    PumpFor(500ms);
}

std::size_t Runs(const TempFolder& temp) { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "ran"); }

TEST(AutoDisableProgram, AFocusedGroupWindowTurnsAConsumingHotkeyOffUntilTheFocusLeaves) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    HWND quiet = MakeWindow(kQuietClass, 100);
    HWND other = MakeWindow(kOtherClass, 500);
    ASSERT_TRUE(quiet && other);
    PortableInstall install(AutoDisableConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(BringToFront(other));
    Prime();

    SendKeysPumping(CtrlAltU());
    EXPECT_TRUE(Eventually([&] { return Runs(temp) == 1; }, 20s, 20ms));
    EXPECT_EQ(g_otherPresses, 0);  // consumed

    ASSERT_TRUE(BringToFront(quiet));
    PumpFor(700ms);  // the program sees the focus change and turns itself off
    Prime();         // as above, so that only the program being off lets the U through
    SendKeysPumping(CtrlAltU());
    EXPECT_TRUE(PumpUntil([] { return g_quietPresses == 1; }, 5s));
    PumpFor(700ms);
    EXPECT_EQ(Runs(temp), 1u);

    ASSERT_TRUE(BringToFront(other));
    PumpFor(700ms);
    Prime();
    SendKeysPumping(CtrlAltU());
    EXPECT_TRUE(Eventually([&] { return Runs(temp) == 2; }, 20s, 20ms));
    EXPECT_EQ(g_otherPresses, 0);

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    ::DestroyWindow(quiet);
    ::DestroyWindow(other);
}

}  // namespace
}  // namespace vn::testing
