// The Engine and GestureProfile builtins end to end, and the AutoHotkey check at start-up: a click runs
// the mouse_left global event, whose script prints the program's facts, switches the gesture profile
// (kept by the next run) and reloads the configuration; a missing AutoHotkey executable is reported
// while the program starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Win32/ClickScriptSettings.h"
#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

using base::StringId;

constexpr char kEngineScript[] =
    "UtilityPrint(\"before: \" + GestureProfileGetActiveName());\n"
    "UtilityPrint(\"version: \" + EngineGetVersion());\n"
    "if (EngineIsPortable()) UtilityPrint(\"portable: true\"); else UtilityPrint(\"portable: false\");\n"
    "UtilityPrint(\"folder: \" + EngineGetConfigFolder());\n"
    "if (GestureProfileSwitch(\"profile-work\")) UtilityPrint(\"switch: true\"); else UtilityPrint(\"switch: false\");\n"
    "for (tries = 0; GestureProfileGetActiveId() != \"profile-work\" && tries < 200; tries = tries + 1) UtilityWait(50);\n"
    "UtilityPrint(\"active: \" + GestureProfileGetActiveName());\n"
    "if (EngineReload()) UtilityPrint(\"reload: true\"); else UtilityPrint(\"reload: false\");\n";

std::string EngineClickConfig() {
    config::Settings settings = ClickScriptSettings(kEngineScript);
    settings.gesture_profiles = {{"profile-home", "Home"}, {"profile-work", "Work"}};
    return config::SerializeConfig(settings);
}

std::string LineAfter(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "(none)";
}

// One run of the installed program: a click on the target, the script's lines once it printed its last.
std::vector<std::string> ClickAndRead(const PortableInstall& install, const TempFolder& temp, TargetWindow& target) {
    std::vector<std::string> lines;
    auto run = ProgramRun::Start(install.ExePath());
    EXPECT_TRUE(run);
    if (!run) return lines;
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    PrimeAndClick(target);
    // The event's action runs for the press and may run again for the release; each run is waited for to
    // its end, so that none prints after the program has deleted its logs.
    const auto finished = [&] {
        lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
        return !lines.empty() && lines.back().rfind("reload: ", 0) == 0;
    };
    EXPECT_TRUE(Eventually(finished, 60s, 50ms));
    TargetWindow::Pump(500ms);
    EXPECT_TRUE(Eventually(finished, 60s, 50ms));
    for (const std::string& line : lines) std::printf("[ user log ] %s\n", line.c_str());
    // The switch is written beside the configuration in the background: the next run reads it.
    EXPECT_TRUE(Eventually([&] { return install.Folder().ReadFile(L"gesture_profile.dat").has_value(); }, 10s, 50ms));
    ProgramRun::PostClose(window);
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    return lines;
}

TEST(EngineProgram, AClickPrintsTheFactsSwitchesTheProfileForTheNextRunAndReloads) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    TargetWindow target;
    PortableInstall install(EngineClickConfig());
    ASSERT_TRUE(install.Ready());

    const std::vector<std::string> first = ClickAndRead(install, temp, target);
    EXPECT_EQ(LineAfter(first, "before: "), "");
    EXPECT_EQ(LineAfter(first, "version: "), "1.13.0");
    EXPECT_EQ(LineAfter(first, "portable: "), "true");
    const std::u16string folder = base::Utf8ToUtf16(LineAfter(first, "folder: "));
    EXPECT_TRUE(base::EqualsOrdinalIgnoreCase(folder, base::AsUtf16(install.Folder().Path())))
        << base::Utf16ToUtf8(folder);
    EXPECT_EQ(LineAfter(first, "switch: "), "true");
    EXPECT_EQ(LineAfter(first, "active: "), "Work");
    EXPECT_EQ(LineAfter(first, "reload: "), "true");

    temp.DeleteLogs();
    const std::vector<std::string> second = ClickAndRead(install, temp, target);
    EXPECT_EQ(LineAfter(second, "before: "), "Work");  // restored from gesture_profile.dat
    EXPECT_EQ(LineAfter(second, "reload: "), "true");
}

TEST(EngineProgram, AMissingAutoHotkeyExecutableIsReportedAtStartUp) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.ahk_enabled = true;
    settings.general.ahk_executable_path = u"C:\\Gone\\AutoHotkey64.exe";
    PortableInstall install(config::SerializeConfig(settings));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    const auto dialog = run->WaitForMessageBox(30s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, base::ToWide(base::EnglishText(StringId::AutoHotkeyNotFoundTitle)));
    EXPECT_NE(ChildTexts(dialog->window).find(L"C:\\Gone\\AutoHotkey64.exe"), std::wstring::npos);
    ASSERT_TRUE(ProgramRun::PressButton(dialog->window, 1002));  // Leave as-is
    const std::string expected =
        "AHK: AutoHotkey support is enabled, but the configured executable could not be found: C:\\Gone\\AutoHotkey64.exe";
    std::vector<std::string> lines;
    EXPECT_TRUE(Eventually(
        [&] {
            lines = StampedLines(temp, L"Vantrel.SystemOutput.log");
            return std::find(lines.begin(), lines.end(), expected) != lines.end();
        },
        20s, 50ms));
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    // config.toml keeps the path as it was.
    const auto text = install.Folder().ReadFile(L"config.toml");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Gone"), std::string::npos);
    ProgramRun::PostClose(window);
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
