// The Engine builtins' shell host on this process's controller: the paths it found, the posted state
// changes, the next-gesture state, and the reload awaited from another thread, refused once closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>

#include "App/Win32/ApplicationController.h"
#include "App/Win32/EngineBuiltinShellHost.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Engine/EngineRules.h"
#include "ControllerTestSupport.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::PumpUntil;

class EngineShellHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::InitializeControllerOnce(); }
    static void TearDownTestSuite() { testing::ReleaseControllerHotkeys(); }
    static ApplicationController& Controller() { return ApplicationController::Instance(); }
};

TEST_F(EngineShellHostTest, PathsOfThePortableConfiguration) {
    EngineBuiltinShellHost host(Controller());
    EXPECT_TRUE(scripting::IsPortableCopy(host.ExecutableFolder(), host.LocalConfigPath()));
    EXPECT_TRUE(base::EqualsOrdinalIgnoreCase(scripting::ConfigFolderOf(host.EffectiveConfigPath()),
                                              base::AsUtf16(vn::testing::TestBinaryFolder())));
}

TEST_F(EngineShellHostTest, StateChangesArePostedAndADisabledEngineIsNotLetThrough) {
    EngineBuiltinShellHost host(Controller());
    ASSERT_TRUE(host.PostEnabledState(false));
    ASSERT_TRUE(PumpUntil([&] { return host.EngineState() == 1; }));
    host.LetNextGestureThrough();
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(host.EngineState(), 1);
    ASSERT_TRUE(host.PostEnabledState(true));
    ASSERT_TRUE(PumpUntil([&] { return host.EngineState() == 0; }));
    host.LetNextGestureThrough();
    EXPECT_EQ(host.EngineState(), 3);
    PumpUntil([] { return false; }, 50ms);  // the hooks are told on the main thread
    Controller().SetEnabledState(0);
    EXPECT_TRUE(host.PostStopAllActions());
    PumpUntil([] { return false; }, 50ms);
}

TEST_F(EngineShellHostTest, AReloadIsAwaitedAndRefusedOnceClosing) {
    EngineBuiltinShellHost host(Controller());
    auto reload = std::async(std::launch::async, [&] { return host.ReloadOnMainThread(3000ms); });
    ASSERT_TRUE(PumpUntil([&] { return reload.wait_for(0s) == std::future_status::ready; }, 20s));
    EXPECT_TRUE(reload.get());
    PumpUntil([] { return false; }, 50ms);  // the AutoHotkey check posted by the apply

    // Closing: a reload pumped by the Unload wait would start the input again in a program on its way out.
    Controller().SetClosing();
    auto late = std::async(std::launch::async, [&] { return host.ReloadOnMainThread(3000ms); });
    ASSERT_TRUE(PumpUntil([&] { return late.wait_for(0s) == std::future_status::ready; }, 20s));
    EXPECT_FALSE(late.get());
}

}  // namespace
}  // namespace vn::app
