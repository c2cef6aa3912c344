// The controller in this process: its full message table on a real main window, typed main-thread
// calls and the posting operations.
#include "App/Win32/ApplicationController.h"

#include <gtest/gtest.h>

#include "Support/Win32/MessagePump.h"

#include <future>

#include "App/Shell/StartupState.h"
#include "ControllerTestSupport.h"

namespace vn::app {
namespace {

using vn::testing::PumpUntil;

using namespace std::chrono_literals;


// Exercises the process's one ApplicationController through messages sent to its real main window
// and through direct calls. The test thread acts as the main thread, so work posted by a worker or
// by the controller runs here when a test pumps messages. The controller is set up for the whole
// suite and keeps its state from test to test. A test that changes the enabled state or the
// start-up flag therefore puts it back, and tests that post messages drain the queue before they
// end.
class ApplicationControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::InitializeControllerOnce(); }
    static void TearDownTestSuite() { testing::ReleaseControllerHotkeys(); }
    static ApplicationController& Controller() { return ApplicationController::Instance(); }
    static HWND MainWindowHandle() { return Controller().GetMainWindow()->Window(); }
};

TEST_F(ApplicationControllerTest, RegistersEveryPrivateMessageAndTheShellsSystemMessages) {
    const auto& handlers = Controller().MessageHandlers();
    for (const auto& info : kMainWindowMessages) {
        SCOPED_TRACE(std::string(info.name));
        EXPECT_TRUE(handlers.Contains(MessageId(info.message)));
    }
    // RegisterWindowMessageW gives the same id for the same string throughout a session, so the
    // registered names can be looked up here without asking the controller for them.
    const UINT kSystem[] = {WM_PAINT, WM_ERASEBKGND, WM_COMMAND, WM_HOTKEY, WM_DEVICECHANGE, WM_DISPLAYCHANGE,
                            WM_POWERBROADCAST, WM_TIMER, WM_CLOSE, WM_WTSSESSION_CHANGE, WM_QUERYENDSESSION,
                            WM_ENDSESSION, WM_DESTROY, ::RegisterWindowMessageW(L"TaskbarCreated"),
                            ::RegisterWindowMessageW(L"Vantrel.ConfigUI.RequestAttach"),
                            ::RegisterWindowMessageW(L"Vantrel.ConfigUI.OpenRequested")};
    for (const UINT id : kSystem) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(handlers.Contains(id));
    }
    // Together with the lookups above, the sum makes the table exact: an extra handler fails here,
    // and so does an id that appears in both lists.
    EXPECT_EQ(handlers.Size(), std::size(kMainWindowMessages) + std::size(kSystem));
    EXPECT_FALSE(handlers.Contains(WM_APP + 0x02));  // another window's message
}

TEST_F(ApplicationControllerTest, AnswersTheSessionQuestionsAndEraseAsTheShellDoes) {
    EXPECT_EQ(::SendMessageW(MainWindowHandle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(::SendMessageW(MainWindowHandle(), WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(MainWindowHandle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), TRUE);
    StartupInProgress = true;  // an end of session during start-up does nothing
    EXPECT_EQ(::SendMessageW(MainWindowHandle(), WM_ENDSESSION, TRUE, 0), 0);
    StartupInProgress = false;
    // FALSE means that the session is not ending after all, so the window must outlive this
    // message too.
    EXPECT_EQ(::SendMessageW(MainWindowHandle(), WM_ENDSESSION, FALSE, 0), 0);
    EXPECT_TRUE(::IsWindow(MainWindowHandle()));
}

TEST_F(ApplicationControllerTest, WorkersGetValuesFromTheMainThread) {
    const DWORD mainThread = ::GetCurrentThreadId();
    auto worker = std::async(std::launch::async, [] {
        return Controller().InvokeOnMainThreadFor<DWORD>([] { return ::GetCurrentThreadId(); }, 10s);
    });
    // The worker's call is served by this thread's message loop, so a plain wait on the future
    // here would hold up the very call it waits for.
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), mainThread);

    auto blocked = std::async(std::launch::async, [] {
        return Controller().InvokeOnMainThreadFor<int>([] { return 7; }, 20ms);
    });
    // get() blocks without pumping, so the 20 ms run out and the call yields an empty optional
    // instead of 7.
    EXPECT_EQ(blocked.get(), std::nullopt);  // this thread did not pump in time
    // The condition stays false, so this pumps for the full 50 ms and lets the late call's message
    // arrive within this test.
    PumpUntil([] { return false; }, 50ms);
}

TEST_F(ApplicationControllerTest, GestureProfileSwitchesNeedAKnownProfile) {
    EXPECT_TRUE(Controller().PostSwitchGestureProfile(""));         // "no profile" always posts
    EXPECT_FALSE(Controller().PostSwitchGestureProfile("travel"));  // no settings name it
    PumpUntil([] { return false; }, 50ms);
    // An empty table shows that the accepted switch gave up its payload and that the refused one
    // left none behind.
    EXPECT_EQ(Controller().GetMainWindow()->Payloads().Size(), 0u);
}

TEST_F(ApplicationControllerTest, ForgedPrivateMessagesAreIgnored) {
    int local = 0;
    // A small number, an arbitrary one, all bits set, and a readable address that is no payload.
    const LPARAM kGarbage[] = {1, static_cast<LPARAM>(0xDEADBEEF), -1, reinterpret_cast<LPARAM>(&local)};
    for (UINT offset = 0; offset < 0x40; ++offset)
        for (const LPARAM lParam : kGarbage) ::PostMessageW(MainWindowHandle(), WM_APP + offset, 0x1234, lParam);
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(::IsWindow(MainWindowHandle()));
    EXPECT_EQ(Controller().GetMainWindow()->Payloads().Size(), 0u);
    // The bus still works.
    auto worker = std::async(std::launch::async, [] {
        return Controller().InvokeOnMainThreadFor<bool>([] { return true; }, 10s);
    });
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), true);
}

TEST_F(ApplicationControllerTest, EnabledStateParksTheOverlayOnceItExists) {
    MainWindow& window = *Controller().GetMainWindow();
    Controller().SetEnabledState(1);
    EXPECT_EQ(window.ZOrderMode(), static_cast<std::int32_t>(OverlayZOrderMode::Parked));  // stored only
    window.BecomeOverlay(1.0);
    Controller().SetEnabledState(0);
    EXPECT_EQ(window.ZOrderMode(), static_cast<std::int32_t>(OverlayZOrderMode::TopmostFullScreen));
    // State 1 is the one that parks the overlay and 0 brings it back to full screen, whatever the
    // name suggests.
    Controller().SetEnabledState(1);
    RECT rect{};
    ::GetWindowRect(window.Window(), &rect);
    EXPECT_EQ(rect.right - rect.left, 1);  // parked: 1 by 1 pixel
    Controller().SetEnabledState(0);
    EXPECT_EQ(Controller().GetEnabledState(), 0);
}

}  // namespace
}  // namespace vn::app
