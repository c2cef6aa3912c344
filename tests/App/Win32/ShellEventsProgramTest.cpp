// The program end to end around what a load leaves and the global events the shell raises itself: the
// warnings report of the start-up load and of each reload, the Load event run again after a reload, the
// hardware_changed event on a device arrival, and Safe Mode, which runs none of them and takes no hotkey.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <optional>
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

namespace vn::testing {
namespace {

constexpr WPARAM kReloadConfig = 40004;  // the tray menu's Reload Config
constexpr UINT kEngineEnableMessage = WM_APP + 0x15;  // what EngineEnable (0) and EngineDisable (1) post

const std::string kHeader = "Vantrel: config.toml loaded with warnings:";
const std::vector<std::string> kIssueLines{
    "  general.theme: 'Dark' isn't a valid value; the default is used instead.",
    "  application_groups['odd'].qualifiers: the regex qualifier '[a-' doesn't compile, so it never matches."};

// Load prints "load ran", hardware_changed "hardware changed"; Ctrl+Alt+K is a registered hotkey. With
// warnings: a theme name that does not exist and a group whose regex does not compile.
std::string EventsConfig(bool withWarnings) {
    config::Settings settings = QuietProgramSettings();
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind == config::GlobalEventKind::Load) {
            event.enabled = true;
            event.body = config::MakeActionBody("script", "UtilityPrint(\"load ran\");");
        } else if (event.kind == config::GlobalEventKind::HardwareChanged) {
            event.enabled = true;
            event.body = config::MakeActionBody("script", "UtilityPrint(\"hardware changed\");");
        }
    }
    settings.application_groups = {GlobalGroup(
        {BodyAction("hotkey", "hotkey",
                    {HotkeyTrigger('K', config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Registered)},
                    "script", "UtilityPrint(\"hotkey ran\");")})};
    if (withWarnings) {
        config::ApplicationGroup odd;
        odd.id = "odd";
        odd.name = "Odd";
        odd.qualifiers = {{config::QualifierKind::WindowTitle, config::MatchType::Regex, "[a-", false}};
        settings.application_groups.push_back(odd);
    }
    std::string text = config::SerializeConfig(settings);
    if (withWarnings) {
        for (const char* written : {"theme = 'system'", "theme = \"system\""}) {
            const std::size_t at = text.find(written);
            if (at != std::string::npos) text.replace(at, std::string(written).size(), "theme = 'Dark'");
        }
    }
    return text;
}

bool FreeToRegister(UINT modifiers, UINT key) {
    if (!::RegisterHotKey(nullptr, 0x5A5A, modifiers | MOD_NOREPEAT, key)) return false;
    ::UnregisterHotKey(nullptr, 0x5A5A);
    return true;
}

// One run of Vantrel.exe from a portable folder, the logs emptied before it starts.
class ShellEventsProgram : public ::testing::Test {
protected:
    // Started with the configuration; answering Yes to the Safe Mode question that holding Ctrl brings.
    void Start(bool withWarnings, bool safeMode = false) {
        temp_.DeleteLogs();
        install_.emplace(EventsConfig(withWarnings));
        ASSERT_TRUE(install_->Ready());
        std::optional<KeyHold> control;
        if (safeMode) control.emplace(VK_LCONTROL);
        auto started = ProgramRun::Start(install_->ExePath());
        ASSERT_TRUE(started);
        run_.emplace(std::move(*started));
        if (safeMode) {
            const auto box = run_->WaitForMessageBox(20s);
            control.reset();
            ASSERT_TRUE(box);
            ASSERT_EQ(box->caption, base::ToWide(base::EnglishText(base::StringId::SafeModeQuestionCaption)));
            ASSERT_TRUE(ProgramRun::PressButton(box->window, IDYES));
        }
        window_ = run_->WaitUntilStarted();
        ASSERT_NE(window_, nullptr);
    }
    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        DWORD_PTR result = 0;
        ASSERT_NE(::SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_ABORTIFHUNG, 20000, &result), 0);
    }
    // As EngineEnable and EngineDisable ask for it; sent, so it has taken effect when this returns.
    void SetEnabled(bool enabled) { Send(kEngineEnableMessage, enabled ? 0 : 1); }
    // Sent as the system sends it: an arrival or removal carries its device header, so it cannot be posted.
    void SendDeviceChange(WPARAM change) {
        DEV_BROADCAST_HDR header{sizeof header, DBT_DEVTYP_OEM, 0};
        Send(WM_DEVICECHANGE, change, reinterpret_cast<LPARAM>(&header));
    }
    // The configuration written anew, then the tray's Reload Config.
    void Reload(bool withWarnings) {
        ASSERT_TRUE(install_->Folder().WriteFile(L"config.toml", EventsConfig(withWarnings)));
        Send(WM_COMMAND, kReloadConfig);
    }
    std::size_t Printed(const std::string& line) const {
        return CountOf(StampedLines(temp_, L"Vantrel.PrintOutput.log"), line);
    }
    // The reports on the System stream: each a stamped header followed by its unstamped issue lines.
    std::vector<std::vector<std::string>> Reports() const {
        std::vector<std::vector<std::string>> reports;
        for (const std::string& line : LogLines(temp_, L"Vantrel.SystemOutput.log")) {
            if (WithoutStamp(line) == kHeader) reports.emplace_back();
            else if (!reports.empty() && line.starts_with("  ")) reports.back().push_back(line);
        }
        return reports;
    }
    void TearDown() override {
        if (!run_) return;
        if (window_) {
            EXPECT_TRUE(ProgramRun::PostClose(window_));
        }
        EXPECT_EQ(run_->WaitForExit(30s), 0u);
    }

    DesktopLock desktop_;
    TempFolder temp_;
    std::optional<PortableInstall> install_;
    std::optional<ProgramRun> run_;
    HWND window_ = nullptr;
};

TEST_F(ShellEventsProgram, TheLoadWarningsAndTheLoadEventComeAtStartAndAfterEachReload) {
    Start(true);
    // Running normally it holds both hotkeys, which no other program can then take.
    EXPECT_FALSE(FreeToRegister(MOD_CONTROL | MOD_SHIFT | MOD_ALT, VK_F9));
    EXPECT_FALSE(FreeToRegister(MOD_CONTROL | MOD_ALT, 'K'));
    EXPECT_TRUE(Eventually([&] { return Printed("load ran") == 1; }, 10s, 20ms));
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{kIssueLines}));
    Reload(true);
    EXPECT_TRUE(Eventually([&] { return Printed("load ran") == 2; }, 10s, 20ms));
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{kIssueLines, kIssueLines}));
    Reload(false);  // a clean file: the Load event runs, no report
    EXPECT_TRUE(Eventually([&] { return Printed("load ran") == 3; }, 10s, 20ms));
    EXPECT_EQ(Reports().size(), 2u);

    // Disabled, a reload reports its warnings but runs no Load event.
    SetEnabled(false);
    Reload(true);
    EXPECT_TRUE(Eventually([&] { return Reports().size() == 3; }, 10s, 20ms));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Printed("load ran"), 3u);
}

TEST_F(ShellEventsProgram, ADeviceArrivalRunsTheHardwareChangedEventWhileEnabled) {
    Start(false);
    const std::string restarted = base::Utf16ToUtf8(base::EnglishText(base::StringId::InputRestartedAfterChange));
    const auto restarts = [&] { return CountOf(StampedLines(temp_, L"Vantrel.SystemOutput.log"), restarted); };

    // Disabled: no event, but the input still restarts once the change has settled.
    SetEnabled(false);
    SendDeviceChange(DBT_DEVICEARRIVAL);
    EXPECT_TRUE(Eventually([&] { return restarts() == 1; }, 10s, 20ms));
    EXPECT_EQ(Printed("hardware changed"), 0u);

    SetEnabled(true);
    SendDeviceChange(DBT_DEVICEARRIVAL);
    EXPECT_TRUE(Eventually([&] { return Printed("hardware changed") == 1; }, 10s, 20ms));
    SendDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_TRUE(Eventually([&] { return Printed("hardware changed") == 2; }, 10s, 20ms));
    SendDeviceChange(DBT_DEVNODES_CHANGED);  // neither an arrival nor a removal
    EXPECT_TRUE(Eventually([&] { return restarts() == 2; }, 10s, 20ms));
    EXPECT_EQ(Printed("hardware changed"), 2u);
}

TEST_F(ShellEventsProgram, SafeModeTakesNoHotkeyAndRunsNoLoadEventAtStartOrAfterAReload) {
    Start(true, true);
    const auto expectNoHotkeyTaken = [] {
        EXPECT_TRUE(FreeToRegister(MOD_CONTROL | MOD_SHIFT | MOD_ALT, VK_F9)) << "the stop-all hotkey";
        EXPECT_TRUE(FreeToRegister(MOD_CONTROL | MOD_ALT, 'K')) << "the configured hotkey";
    };
    expectNoHotkeyTaken();
    EXPECT_EQ(Reports().size(), 1u);  // the load is reported in Safe Mode too
    // The reload restarts what Safe Mode allows: still no hotkey and no Load event.
    Reload(true);
    EXPECT_TRUE(Eventually([&] { return Reports().size() == 2; }, 10s, 20ms));
    expectNoHotkeyTaken();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Printed("load ran"), 0u);
}

}  // namespace
}  // namespace vn::testing
