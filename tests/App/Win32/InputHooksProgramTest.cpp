// The program's hooks end to end: Vantrel.exe installs them at start-up, keys typed into a window of
// this (other) process arrive unchanged, and a click into that window is swallowed exactly when the
// mouse_left global event consumes it. Input sent from here counts as the user's only once the program's
// foreground check has trusted this window (every process runs at one integrity level under the test
// prefix), so one priming move goes first.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/ClickScriptSettings.h"
#include "App/Win32/ClickTarget.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

std::string ClickEventConfig(bool consume) {
    return config::SerializeConfig(ClickScriptSettings("x = 1", consume));
}

// Starts the program and returns the left presses the target window received for one trusted click,
// after checking that typed keys arrive unchanged.
int ClicksReceived(bool consume) {
    DesktopLock desktop;
    TargetWindow target;
    PortableInstall install(ClickEventConfig(consume));
    EXPECT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    EXPECT_TRUE(run);
    if (!run) return -1;
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    target.Focus();

    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    SendPumping({Mouse(0, POINT{10, 10})});
    TargetWindow::Pump(500ms);

    SendPumping({Key('A', false), Key('A', true), Key('B', false), Key('B', true), Key('1', false), Key('1', true),
                 Key(VK_SPACE, false), Key(VK_SPACE, true)});
    EXPECT_EQ(target.EditText(), L"ab1 ");

    const POINT at = target.ClickPoint();
    g_leftPresses = 0;
    SendPumping({Mouse(0, at), Mouse(MOUSEEVENTF_LEFTDOWN, at), Mouse(MOUSEEVENTF_LEFTUP, at)});
    const int presses = g_leftPresses.load();
    if (window) ProgramRun::PostClose(window);
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    return presses;
}

TEST(InputHooksProgram, AConsumingMouseLeftEventSwallowsATrustedClick) { EXPECT_EQ(ClicksReceived(true), 0); }

TEST(InputHooksProgram, WithoutConsumeTheClickArrives) { EXPECT_EQ(ClicksReceived(false), 1); }

}  // namespace
}  // namespace vn::testing
