// A presentation plugin end to end: Vantrel.exe with the test plugin as its renderer, drawing the trail,
// showing the hints and the display messages. The Load script waits for the plugin's style catalogue and
// selects a style, which the plugin is told and the configuration keeps; right drags from this process
// reach the plugin as trail and hint messages, a script's display message as MessageShow. Killed in the
// middle of a drag, the plugin's roles fall back to the built-in presenters (with one warning each) until
// it is relaunched about 10 s later and takes them over again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/UpGestureSettings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::testing {
namespace {

constexpr std::string_view kPluginId = "9d2e61b0-5c1a-4f7e-8b3d-2a6c4e8f0b17";
constexpr COLORREF kBuiltInTrail = RGB(0, 200, 0);
constexpr int kColumn = 400;

std::wstring ChannelName() { return L"VantrelTestRenderer" + std::to_wstring(::GetCurrentProcessId()); }

std::string RendererConfig(const std::wstring& exePath) {
    config::Settings settings = UpGestureSettings(
        "Up action", config::MakeActionBody("script", "UIShowDisplayMessage(\"Drawn\", \"by the plugin\", 0, 1.0, "
                                                      "Location.TopCenter, \"Segoe UI\", 14, true, false, \"Segoe UI\", "
                                                      "12, false, false, \"white\", \"#202020\", 15, true, "
                                                      "TextAlign.Center, TextAlign.Center);\n"));
    settings.general.system_message_action = config::MessageAction::DoNothing;
    settings.general.toast_notifications_enabled = false;
    settings.gesture_trail.default_color_argb = 0xFF00C800;
    settings.gesture_trail.line_width_px = 9;
    config::PluginRegistration plugin;
    plugin.id = kPluginId;
    plugin.display_name = u"Renderer";
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::ToUtf16(ChannelName());
    settings.plugins.push_back(plugin);
    settings.SetRendererPlugin(kPluginId, 0x7);
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script",
                                            "for (i = 0; i < 400; i = i + 1) {\n"
                                            "    if (StyleGetCurrent() == \"classic\") i = 400;\n"
                                            "    else UtilityWait(25);\n"
                                            "}\n"
                                            "UtilityPrint(\"style: \" + StyleGetCurrent());\n"
                                            "if (StyleSet(\"neonglow\")) UtilityPrint(\"neonglow requested\");\n");
    }
    return config::SerializeConfig(settings);
}

std::optional<config::Settings> SavedSettings(const PortableInstall& install) {
    const std::optional<std::string> text = install.Folder().ReadFile(L"config.toml");
    config::Settings saved;
    if (!text || config::ParseConfigText(*text, saved, u"config.toml").status != config::ConfigLoadStatus::Loaded)
        return std::nullopt;
    return saved;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return CountOf(lines, wanted) > 0;
}

TEST(PresentationPluginProgram, TheRendererDrawsSelectsItsStyleFallsBackWhenKilledAndTakesOverAgain) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    TargetWindow target;
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Renderer");
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) +
                           "\nhandshake=1,2,0x87\nstyles=7:0x100:classic:Classic,9:0:neonglow:Neon,11:0x2:locked:Locked\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", RendererConfig(peer.ExePath())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Eventually([&] { return peer.Logged("recv Roles v2 mask=7"); }, 10s, 20ms));
    ASSERT_TRUE(Eventually([&] { return peer.Logged("recv SelectedStyle v2 id=9"); }, 20s, 20ms))
        << Joined(peer.LogLines()) << Joined(StampedLines(temp, L"Vantrel.PrintOutput.log"))
        << Joined(StampedLines(temp, L"Vantrel.SystemOutput.log"));
    const std::vector<std::string> printed = StampedLines(temp, L"Vantrel.PrintOutput.log");
    EXPECT_TRUE(HasLine(printed, "style: classic"));
    EXPECT_TRUE(HasLine(printed, "neonglow requested"));
    ASSERT_TRUE(Eventually(
        [&] {
            const std::optional<config::Settings> saved = SavedSettings(install);
            return saved && saved->RendererStyleFor(kPluginId) == 9;
        },
        10s, 50ms));

    // A drag goes to the plugin: its trail in the selected style, its hint, and the action's message.
    target.Focus();
    SendPumping({Mouse(0, POINT{300, 300})});
    TargetWindow::Pump(500ms);
    DrawUpStroke(kColumn);
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kColumn, 300})});
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("recv MessageShow v2 ") == 1; }, 10s, 20ms));
    std::vector<std::string> kinds;
    for (const std::string& line : peer.LogLines()) {
        if (line.rfind("recv Trail", 0) != 0 && line.rfind("recv Hint", 0) != 0 && line.rfind("recv Message", 0) != 0)
            continue;
        const std::string kind = line.substr(5, line.find(' ', 5) - 5);
        if (kind != "TrailSettings" && kind != "HintSettings") kinds.push_back(kind);
    }
    ASSERT_GE(kinds.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 4),
              (std::vector<std::string>{"TrailBegin", "TrailWidth", "TrailStyle", "TrailPoint"}));
    // The selection reached the plugin as SelectedStyle; a stroke carries the style of the settings the
    // input side started with, which held none yet.
    EXPECT_EQ(peer.CountStartingWith("recv TrailStyle v2 id=0x1 style=0"), 1u) << Joined(peer.LogLines());
    EXPECT_GT(peer.CountStartingWith("recv TrailPoint v2 id=0x1 "), 5u);
    EXPECT_TRUE(peer.Logged("recv TrailEnd v2 id=0x1 completed=1"));
    EXPECT_GE(peer.CountStartingWith("recv HintShow v2 "), 1u);
    EXPECT_EQ(peer.CountStartingWith("recv MessageShow v2 id=1 location=1 duration=0 title=Drawn|text=by the plugin"), 1u);
    EXPECT_FALSE(ColourAlong(kBuiltInTrail, kColumn, 310, 590)) << "the built-in trail draws nothing";

    // Killed in the middle of the next drag: the next drag after it is the built-in trail's.
    DrawUpStroke(kColumn);
    const auto killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Kill());
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kColumn, 300})});
    TargetWindow::Pump(1500ms);
    const std::size_t beginsBefore = peer.CountStartingWith("recv TrailBegin ");
    DrawUpStroke(kColumn);
    EXPECT_TRUE(PumpUntil([] { return ColourAlong(kBuiltInTrail, kColumn, 310, 590); }, 5s)) << "the built-in trail stands in";
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kColumn, 300})});
    const std::vector<std::string> system = StampedLines(temp, L"Vantrel.SystemOutput.log");
    EXPECT_EQ(CountOf(system, "The gesture trail is set to the renderer, but the renderer isn't connected or doesn't draw "
                              "it -- the built-in trail draws instead."),
              1u);
    EXPECT_EQ(CountOf(system, "Hints are set to the renderer, but the renderer isn't connected or doesn't show them -- the "
                              "built-in hint window shows them instead."),
              1u);

    // About 10 s after its death it is back with its roles, and the next stroke is its again.
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("recv Roles v2 mask=7") == 2; }, 20s, 50ms));
    EXPECT_GT(std::chrono::steady_clock::now() - killedAt, 8s);
    EXPECT_EQ(peer.CountStartingWith("recv TrailBegin "), beginsBefore);
    DrawUpStroke(kColumn);
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kColumn, 300})});
    EXPECT_TRUE(Eventually([&] { return peer.CountStartingWith("recv TrailBegin ") == beginsBefore + 1; }, 5s, 20ms));

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
