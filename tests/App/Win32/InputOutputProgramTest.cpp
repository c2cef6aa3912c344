// The program end to end with synthesised input: a Load body in Vantrel.exe clicks into this test
// process's Edit control, types text (accents, CJK, a character outside the BMP, a line break), sends
// a key sequence and a combination, then clicks, double-clicks and drags in the pad. This process sees
// exactly that text and those button messages, the program's tag on every record its hooks saw, and
// afterwards no modifier or button down.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Harness/ProgramHarness.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"

namespace vn::testing {
namespace {

using namespace std::chrono_literals;

std::string Number(LONG value) { return std::to_string(value); }

std::string InputScript(POINT edit, POINT first, POINT second) {
    const std::string a = Number(first.x) + ", " + Number(first.y);
    const std::string b = Number(second.x) + ", " + Number(second.y);
    return "MouseClick(" + Number(edit.x) + ", " + Number(edit.y) + ", MouseButton.Left);\n"
           "UtilityWait(300);\n"
           "KeyboardTypeText(\"Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\\nend\");\n"
           "KeyboardSendKeys(\"+(ab)cd{LEFT 2}X\");\n"
           "KeyboardPressKeyCombo(\"^{END}\");\n"
           "MouseClick(" + a + ", MouseButton.Left);\n"
           "UtilityWait(800);\n"
           "MouseDoubleClick(" + b + ", MouseButton.Left);\n"
           "UtilityWait(800);\n"
           "MouseMoveTo(" + a + ");\n"
           "MouseButtonDown(MouseButton.Left);\n"
           "MouseMoveTo(" + b + ");\n"
           "MouseButtonUp(MouseButton.Left);\n"
           "UtilityPrint(\"input done\");\n";
}

std::string LoadEventConfig(const std::string& body) {
    config::Settings settings;
    settings.general.load_script_timeout_ms = 20000;
    settings.general.splash_display_duration_ms = 0;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", body);
    }
    return config::SerializeConfig(settings);
}

TEST(InputOutputProgram, ALoadScriptTypesAndClicksIntoAnotherProcess) {
    DesktopLock desktop;
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    const POINT edit = InputTargetWindow::ScreenPoint(target.Edit(), 20, 10);
    const POINT first = InputTargetWindow::ScreenPoint(target.Pad(), 50, 60);
    const POINT second = InputTargetWindow::ScreenPoint(target.Pad(), 200, 100);
    PortableInstall install(LoadEventConfig(InputScript(edit, first, second)));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);

    const std::wstring expectedText = L"Caf\u00e9 \u6771\u4eac \U0001F600\r\nendABXcd";
    const std::vector<PadMessage> expectedPad{
        {WM_LBUTTONDOWN, 50, 60, MK_LBUTTON},     {WM_LBUTTONUP, 50, 60, 0},
        {WM_LBUTTONDOWN, 200, 100, MK_LBUTTON},   {WM_LBUTTONUP, 200, 100, 0},
        {WM_LBUTTONDBLCLK, 200, 100, MK_LBUTTON}, {WM_LBUTTONUP, 200, 100, 0},
        {WM_LBUTTONDOWN, 50, 60, MK_LBUTTON},     {WM_MOUSEMOVE, 200, 100, MK_LBUTTON},
        {WM_LBUTTONUP, 200, 100, 0},
    };
    EXPECT_TRUE(Eventually([&] { return target.PadMessages().size() >= expectedPad.size(); }, 30s, 50ms));
    target.Settle();
    EXPECT_EQ(target.EditText(), expectedText);
    EXPECT_EQ(target.PadMessages(), expectedPad);
    std::size_t seen = 0;
    for (const HookedEvent& event : target.HookedEvents()) {
        ++seen;
        EXPECT_EQ(event.extraInfo, input::kOwnInputTag) << "message " << event.message << " code " << event.code;
    }
    // 48 key events (14 typed units, 8 sequence keys, a two-key combination) and 10 button events.
    EXPECT_EQ(seen, 58u);
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_LBUTTON, VK_RBUTTON})
        EXPECT_EQ(::GetAsyncKeyState(key) & 0x8000, 0) << "key " << key << " left down";

    ASSERT_TRUE(run->WaitUntilStarted(30s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
