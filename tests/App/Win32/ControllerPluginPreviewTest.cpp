// The controller of this process with a real presentation plugin: the configuration window's preview
// (the sample trail, hint and message at the cursor, driven by the real hooks until Esc) and style demo,
// the refusals, the preview's end with the plugin's process, and a screen capture's wait for the
// plugin's presentation sync.
//
// Under Wine, SendInput moves do not update the cursor position of the process that holds the mouse
// hook: the cursor is placed with SetCursorPos, and moves are judged by the TrailPoint lines they give.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "App/Win32/ApplicationController.h"
#include "App/Win32/ClickTarget.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/OwnWindowsForCapture.h"
#include "Builtins/Macro/MacroSession.h"
#include "ControllerTestSupport.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Support/Win32/PluginPeerCopy.h"
#include "Support/Win32/SentKeys.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::PumpUntil;
using vn::testing::Mouse;
using vn::testing::PluginPeerCopy;
using vn::testing::SendPumping;

constexpr std::string_view kPluginId = "6a0f3c2e-7d41-4b9a-a5e8-3c1d2b4f6e80";

std::wstring Suffix() { return std::to_wstring(::GetCurrentProcessId()); }

std::size_t Count(const PluginPeerCopy& peer, std::string_view prefix) { return peer.CountStartingWith(prefix); }

class ControllerPluginPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::InitializeControllerOnce(); }
    static void TearDownTestSuite() {
        testing::ReleaseControllerHotkeys();
        for (const wchar_t* extension : {L".exe", L".log", L".commands", L".steer", L".launches"})
            ::DeleteFileW((vn::testing::TestBinaryFolder() + L"\\PreviewPeer" + Suffix() + extension).c_str());
    }

    void SetUp() override {
        ASSERT_TRUE(peer_.Ready());
        // Each case reads the log of its own launch only.
        for (const wchar_t* extension : {L".log", L".commands"})
            ::DeleteFileW((vn::testing::TestBinaryFolder() + L"\\PreviewPeer" + Suffix() + extension).c_str());
        ASSERT_TRUE(peer_.Steer("channel=" + Channel() + "\nhandshake=1,2,0x87\nstyles=7:0x100:classic:Classic\n"));
        config::Settings settings = *controller_.CurrentSettings();
        config::PluginRegistration plugin;
        plugin.id = kPluginId;
        plugin.display_name = u"Preview peer";
        plugin.exe_path = base::ToUtf16(peer_.ExePath());
        plugin.channel_name = base::Utf8ToUtf16(Channel());
        settings.plugins = {plugin};
        settings.SetRendererPlugin(kPluginId, 0x7);
        settings.general.draw_buttons = {1};
        controller_.ApplyLoadedSettings(settings, base::ToUtf16(testing::TestConfigPath()));
        controller_.PluginSupervisor().StartRegisteredPlugins({});
        ASSERT_TRUE(PumpUntil([&] { return peer_.Logged("recv Roles v2 mask=7"); }, 10s));
        controller_.RestartInput();
    }
    void TearDown() override {
        (void)controller_.StopPluginPreview();
        controller_.PluginSupervisor().Shutdown();
        // What the case's plugin posted to the main thread (a save of its registration) runs here, before
        // the defaults below, and never in a later case.
        bool drained = false;
        ASSERT_TRUE(controller_.PostToMainThread([&drained] { drained = true; }));
        ASSERT_TRUE(PumpUntil([&] { return drained; }, 10s));
        controller_.ApplyLoadedSettings(config::Settings{}, base::ToUtf16(testing::TestConfigPath()));
        // A selection saved the plugin's registration: the next suites start from the default file.
        controller_.SaveQueue().Flush();
        EXPECT_TRUE(testing::WriteTestFile(testing::TestConfigPath(), testing::DefaultConfigText()));
        ::SendMessageW(controller_.GetMainWindow()->Window(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    }

    static std::string Channel() { return "VantrelPreviewPeer" + base::Utf16ToUtf8(base::ToUtf16(Suffix())); }
    static input::CaptureMode Mode() { return input::ProcessHookCore().CurrentCaptureMode(); }

    ApplicationController& controller_ = ApplicationController::Instance();
    PluginPeerCopy peer_{vn::testing::TestBinaryFolder(), L"PreviewPeer" + Suffix()};
};

TEST_F(ControllerPluginPreviewTest, APreviewDrawsTheSamplesFollowsTheMouseRestartsOnARightClickAndEndsWithEsc) {
    vn::testing::DesktopLock desktop;
    vn::testing::TargetWindow target;
    target.Focus();
    // Priming: a move that makes the hooks check this foreground window and trust its input.
    SendPumping({Mouse(0, POINT{300, 300})});
    vn::testing::PumpFor(500ms);
    ::SetCursorPos(500, 400);
    ASSERT_EQ(controller_.StartPluginPreview(std::string(kPluginId), std::nullopt), PluginPreviewCode::Started);
    EXPECT_EQ(Mode(), input::CaptureMode::PluginPreview);
    ASSERT_TRUE(PumpUntil([&] { return Count(peer_, "recv MessageShow v2 ") == 1; }, 5s));
    EXPECT_TRUE(peer_.Logged("recv TrailBegin v2 id=0x80000000 button=1 x=500 y=400 color=0xff5b8cff"));
    EXPECT_TRUE(peer_.Logged("recv TrailWidth v2 id=0x80000000 width=4"));
    EXPECT_TRUE(peer_.Logged("recv TrailStyle v2 id=0x80000000 style=0"));
    EXPECT_TRUE(peer_.Logged("recv HintShow v2 id=0x80000001 visible=1 x=500 y=400 points=65535 heading=Plugin "
                             "preview|action=Sample action|detail=This is how the hint looks while a gesture matches "
                             "an action."));
    const std::optional<std::string> message = peer_.LoggedAfter("recv MessageShow v2 id=");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("title=Plugin preview|text=This is how a script's message looks."), std::string::npos);
    const std::string messageId = message->substr(0, message->find(' '));

    // Each move the hooks see is a sample point (and a hint move: the hint follows the cursor).
    const std::size_t pointsBefore = Count(peer_, "recv TrailPoint v2 id=0x80000000 ");
    SendPumping({Mouse(0, POINT{520, 410}), Mouse(0, POINT{540, 420}), Mouse(0, POINT{560, 430})});
    EXPECT_TRUE(PumpUntil([&] { return Count(peer_, "recv TrailPoint v2 id=0x80000000 ") >= pointsBefore + 3; }, 5s));
    EXPECT_GE(Count(peer_, "recv HintMove v2 id=0x80000001 "), 3u);

    // A right click is swallowed and starts the next sample stroke.
    const int leftBefore = vn::testing::g_leftPresses.load();
    SendPumping({Mouse(MOUSEEVENTF_RIGHTDOWN, POINT{560, 430}), Mouse(MOUSEEVENTF_RIGHTUP, POINT{560, 430})});
    EXPECT_TRUE(PumpUntil([&] { return peer_.Logged("recv TrailEnd v2 id=0x80000000 completed=1"); }, 5s));
    EXPECT_TRUE(PumpUntil([&] { return Count(peer_, "recv TrailBegin v2 id=0x80000002 button=1 ") == 1; }, 5s));
    EXPECT_EQ(vn::testing::g_leftPresses.load(), leftBefore);

    vn::testing::SendKeysPumping({vn::testing::KeyInput(VK_ESCAPE, false), vn::testing::KeyInput(VK_ESCAPE, true)});
    ASSERT_TRUE(PumpUntil([&] { return !controller_.PluginPreview().IsActive(); }, 5s));
    EXPECT_TRUE(PumpUntil([&] { return peer_.Logged("recv MessageClose v2 id=" + messageId); }, 5s));
    EXPECT_TRUE(peer_.Logged("recv TrailEnd v2 id=0x80000002 completed=0"));
    EXPECT_TRUE(peer_.Logged("recv HintHide v2 id=0x80000001"));
    EXPECT_EQ(Mode(), input::CaptureMode::None);
    EXPECT_FALSE(controller_.StopPluginPreview());
}

TEST_F(ControllerPluginPreviewTest, AStyleDemoEndsWithOneZeroDemoAndBadRequestsAreRefused) {
    vn::testing::DesktopLock desktop;
    EXPECT_EQ(controller_.StartPluginStyleDemo(std::string(kPluginId), 7, RECT{100, 100, 400, 300}, 0), PluginPreviewCode::Invalid);
    EXPECT_EQ(controller_.StartPluginStyleDemo(std::string(kPluginId), 7, RECT{100, 100, 400, 300}, 8), PluginPreviewCode::Invalid);
    EXPECT_EQ(controller_.StartPluginStyleDemo(std::string(kPluginId), 7, RECT{5000, 5000, 5100, 5100}, 1),
              PluginPreviewCode::Invalid);
    EXPECT_EQ(controller_.StartPluginStyleDemo("no-such-plugin", 7, RECT{100, 100, 400, 300}, 1), PluginPreviewCode::NoSuchPlugin);
    EXPECT_EQ(controller_.StartPluginPreview("no-such-plugin", std::nullopt), PluginPreviewCode::NoSuchPlugin);
    scripting::ProcessMacroSession().confirmationPending.store(true);
    EXPECT_EQ(controller_.StartPluginPreview(std::string(kPluginId), std::nullopt), PluginPreviewCode::Busy);
    scripting::ProcessMacroSession().confirmationPending.store(false);
    EXPECT_EQ(Count(peer_, "recv StyleDemo"), 0u);

    ASSERT_EQ(controller_.StartPluginStyleDemo(std::string(kPluginId), 7, RECT{100, 100, 400, 300}, 3), PluginPreviewCode::Started);
    EXPECT_EQ(Mode(), input::CaptureMode::PluginPreview);
    ASSERT_TRUE(PumpUntil([&] { return Count(peer_, "recv StyleDemo v2 ") == 1; }, 5s));
    EXPECT_TRUE(peer_.Logged("recv StyleDemo v2 style=7 color=0xff5b8cff width=4 rect=100,100,400,300 roles=3"));
    EXPECT_TRUE(controller_.StopPluginPreview());
    ASSERT_TRUE(PumpUntil([&] { return Count(peer_, "recv StyleDemo v2 ") == 2; }, 5s));
    EXPECT_TRUE(peer_.Logged("recv StyleDemo v2 end"));
    EXPECT_EQ(Count(peer_, "recv TrailEnd"), 0u);
    EXPECT_EQ(Mode(), input::CaptureMode::None);
}

TEST_F(ControllerPluginPreviewTest, ThePluginsDeathEndsThePreview) {
    vn::testing::DesktopLock desktop;
    ASSERT_EQ(controller_.StartPluginPreview(std::string(kPluginId), 9), PluginPreviewCode::Started);
    // The asked style, whatever number the sample stroke got after the earlier previews.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::optional<std::string> style = peer_.LoggedAfter("recv TrailStyle v2 id=0x8");
            return style && style->ends_with(" style=9");
        },
        5s));
    ASSERT_TRUE(peer_.Kill());
    EXPECT_TRUE(PumpUntil([&] { return !controller_.PluginPreview().IsActive(); }, 10s));
    EXPECT_EQ(Mode(), input::CaptureMode::None);
    EXPECT_EQ(controller_.StartPluginPreview(std::string(kPluginId), std::nullopt), PluginPreviewCode::NotConnected);
}

TEST_F(ControllerPluginPreviewTest, AStyleSelectionIsStoredAndSentOnlyWhenItChanges) {
    vn::testing::DesktopLock desktop;
    const std::string id(kPluginId);
    const std::size_t before = Count(peer_, "recv SelectedStyle ");
    ASSERT_TRUE(controller_.RequestSelectStyle(id, 9));  // posted: runs when the main thread pumps
    EXPECT_EQ(controller_.CurrentSettings()->RendererStyleFor(id), 0u);
    ASSERT_TRUE(PumpUntil([&] { return controller_.CurrentSettings()->RendererStyleFor(id) == 9; }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return Count(peer_, "recv SelectedStyle v2 id=9") == 1; }, 5s));
    controller_.ApplySelectedStyle(id, 9);  // the same one: nothing stored, nothing sent
    controller_.ApplySelectedStyle({}, 4);  // no plugin
    controller_.ApplySelectedStyle(id, 0xFFFFFFFFu);  // shuffle is stored, and sent as no style
    EXPECT_EQ(controller_.CurrentSettings()->RendererStyleFor(id), 0xFFFFFFFFu);
    controller_.ApplySelectedStyle(id, 0);  // none: the entry goes
    EXPECT_FALSE(controller_.CurrentSettings()->renderer_styles.contains(id));
    ASSERT_TRUE(PumpUntil([&] { return Count(peer_, "recv SelectedStyle ") == before + 3; }, 5s));
    vn::testing::PumpFor(200ms);
    EXPECT_EQ(Count(peer_, "recv SelectedStyle v2 id=9"), 1u);
    EXPECT_EQ(Count(peer_, "recv SelectedStyle v2 id=0"), 3u);  // at start, for shuffle and for none
}

TEST_F(ControllerPluginPreviewTest, ACaptureWaitsForTheSyncReplyButNotPastItsDeadlineForASilentPlugin) {
    vn::testing::DesktopLock desktop;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(scripting::WaitForRegisteredPresentationSync(scripting::kCaptureOverlayDeadline), std::optional<bool>(true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, scripting::kCaptureOverlayDeadline);
    // The peer logs its reply once the reply is on its way, so the line can come a moment after the reply.
    EXPECT_TRUE(PumpUntil([&] { return Count(peer_, "sent PresentationSyncReply ") == 1u; }, 5s));

    ASSERT_TRUE(peer_.Command("sync never"));
    ASSERT_TRUE(PumpUntil([&] { return peer_.Logged("cmd sync never"); }, 5s));
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(scripting::WaitForRegisteredPresentationSync(scripting::kCaptureOverlayDeadline), std::optional<bool>(false));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, scripting::kCaptureOverlayDeadline);
    EXPECT_LT(waited, 2s);
    EXPECT_TRUE(PumpUntil([&] { return peer_.Logged("skip PresentationSyncReply seq=2"); }, 5s));
}

}  // namespace
}  // namespace vn::app
