// The controller's gesture-profile switch in this process: from another thread's request, from the tray's
// commands and directly; the state file beside the configuration follows, an unknown id changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Shell/TrayModel.h"
#include "App/Win32/ApplicationController.h"
#include "Base/Win32/WideText.h"
#include "Storage/StateFiles.h"
#include "Storage/Win32/StateFileStore.h"
#include "ControllerTestSupport.h"

namespace vn::app {
namespace {

using testing::PumpUntil;
using testing::TestConfigPath;

class ControllerProfileSwitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::InitializeControllerOnce(); }
    static void TearDownTestSuite() { testing::ReleaseControllerHotkeys(); }
    static ApplicationController& Controller() { return ApplicationController::Instance(); }
    static std::u16string StatePath() { return config::GestureProfileStatePath(base::ToUtf16(TestConfigPath())); }
    // The id the state file holds once every queued save has run.
    static std::string SavedId() {
        Controller().SaveQueue().Flush();
        return config::LoadGestureProfileState(StatePath());
    }
    static std::string ActiveId() { return ActiveGestureProfile::Instance().Id(); }

    void SetUp() override {
        Controller().UpdateSettings([](config::Settings& settings) {
            settings.gesture_profiles = {{"work", "Work"}, {"home", "Home"}};
        });
    }
    void TearDown() override {
        Controller().SwitchGestureProfile({});
        Controller().SaveQueue().Flush();
        ::DeleteFileW(base::ToWide(StatePath()).c_str());
        Controller().UpdateSettings([](config::Settings& settings) { settings.gesture_profiles.clear(); });
    }
    static void SendTrayCommand(std::uint32_t command) {
        ::SendMessageW(Controller().GetMainWindow()->Window(), WM_COMMAND, command, 0);
    }
};

TEST_F(ControllerProfileSwitchTest, ASwitchIsAppliedAndSavedBesideTheConfiguration) {
    ASSERT_TRUE(Controller().PostSwitchGestureProfile("home"));  // as a script thread asks
    ASSERT_TRUE(PumpUntil([] { return ActiveId() == "home"; }));
    EXPECT_EQ(SavedId(), "home");

    SendTrayCommand(static_cast<std::uint32_t>(TrayCommand::FirstProfile));  // the first profile: "work"
    EXPECT_EQ(ActiveId(), "work");
    EXPECT_EQ(SavedId(), "work");

    EXPECT_FALSE(Controller().SwitchGestureProfile("Work"));  // a name is not an id
    SendTrayCommand(static_cast<std::uint32_t>(TrayCommand::FirstProfile) + 5);  // no sixth profile
    EXPECT_EQ(ActiveId(), "work");
    EXPECT_EQ(SavedId(), "work");

    SendTrayCommand(static_cast<std::uint32_t>(TrayCommand::NoProfile));
    EXPECT_EQ(ActiveId(), "");
    EXPECT_EQ(SavedId(), "");
}

TEST_F(ControllerProfileSwitchTest, SwitchingToTheActiveProfileRewritesTheStateFile) {
    ASSERT_TRUE(Controller().SwitchGestureProfile("work"));
    ASSERT_EQ(SavedId(), "work");
    ASSERT_TRUE(::DeleteFileW(base::ToWide(StatePath()).c_str()));
    EXPECT_TRUE(Controller().SwitchGestureProfile("work"));
    EXPECT_EQ(SavedId(), "work");
    EXPECT_NE(::GetFileAttributesW(base::ToWide(StatePath()).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vn::app
