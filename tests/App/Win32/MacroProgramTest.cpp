// Macro recording and replay end to end: Vantrel.exe with two global actions on registered hotkeys.
// Ctrl+Alt+R's script asks for a temporary recording; "ab" typed into this process's Edit control and
// Ctrl+Break stop it; Ctrl+Alt+P's script then plays the temporary macro, which types "ab" once more and
// leaves no key down (the Ctrl+Break that stopped the recording is not part of it). While the recording
// runs the program holds Ctrl+Break, which this process then cannot register.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

config::Action HotkeyAction(std::string id, WORD key, std::string script) {
    return BodyAction(id, id, {HotkeyTrigger(key, config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Registered)},
                      "script", std::move(script));
}

std::string MacroConfig() {
    config::Settings settings = QuietProgramSettings();
    settings.general.macro_recording_start_confirmation_enabled = false;
    // Each script waits until the hotkey's keys are up, so that they are neither recorded nor held
    // while the macro types.
    settings.application_groups = {GlobalGroup({
        HotkeyAction("record", 'R', "UtilityWait(600);\nif (MacroRecordTemporary()) UtilityPrint(\"asked\"); else UtilityPrint(\"refused\");\n"),
        HotkeyAction("play", 'P',
                     "UtilityWait(600);\nif (MacroPlayTemporary(10000)) UtilityPrint(\"played\"); else UtilityPrint(\"not played\");\n"),
    })};
    return config::SerializeConfig(settings);
}

std::vector<INPUT> CtrlAlt(WORD key) {
    return {KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput(key, false),
            KeyInput(key, true),         KeyInput(VK_MENU, true),  KeyInput(VK_CONTROL, true)};
}

// Whether another process holds Ctrl+Break: this one cannot register it then.
bool CtrlBreakTaken() {
    constexpr int kProbeId = 0x7A11;
    if (!::RegisterHotKey(nullptr, kProbeId, MOD_CONTROL, VK_CANCEL)) return true;
    ::UnregisterHotKey(nullptr, kProbeId);
    return false;
}

TEST(MacroProgram, ATemporaryRecordingStoppedByCtrlBreakReplaysIntoTheEditControl) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    ASSERT_FALSE(CtrlBreakTaken());
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    PortableInstall install(MacroConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);

    // A click into the Edit control gives it the focus and primes the program's trust in this window's
    // input.
    ASSERT_TRUE(BringToFront(target.Top()));
    ClickAt(InputTargetWindow::ScreenPoint(target.Edit(), 20, 10));
    PumpFor(500ms);
    target.ClearEdit();

    SendKeysPumping(CtrlAlt('R'));
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "asked") == 1; }, 20s, 20ms));
    ASSERT_TRUE(Eventually([] { return CtrlBreakTaken(); }, 10s, 20ms)) << "the recording did not start";
    SendKeysPumping({KeyInput('A', false), KeyInput('A', true), KeyInput('B', false), KeyInput('B', true)});
    PumpFor(300ms);
    SendKeysPumping({KeyInput(VK_CONTROL, false), KeyInput(VK_CANCEL, false), KeyInput(VK_CANCEL, true), KeyInput(VK_CONTROL, true)});
    ASSERT_TRUE(Eventually([] { return !CtrlBreakTaken(); }, 10s, 20ms)) << "the recording did not stop";
    target.Settle();
    EXPECT_EQ(target.EditText(), L"ab");

    SendKeysPumping(CtrlAlt('P'));
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "played") == 1; }, 30s, 20ms));
    target.Settle();
    EXPECT_EQ(target.EditText(), L"abab");
    for (const int key : {VK_CONTROL, VK_MENU, VK_SHIFT, VK_CANCEL, int{'A'}, int{'B'}})
        EXPECT_EQ(::GetAsyncKeyState(key) & 0x8000, 0) << "key " << key << " left down";

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
