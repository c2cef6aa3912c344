// The main window, its message bus and main-thread calls, in this process with real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "App/Win32/MainThreadCalls.h"
#include "App/Win32/MainWindow.h"
#include "App/Win32/StartupGate.h"
#include "Support/Win32/MessagePump.h"
#include "Harness/ProgramHarness.h"

namespace vn::app {
namespace {

using vn::testing::PumpUntil;

using namespace std::chrono_literals;


// Builds a name such as "Vantrel.Test.Calls.4120.1": the base, the process id, then a counter
// shared by all bases, so two windows created in one run do not ask for the same class name. The
// counter is a plain static, so call this from the test thread.
std::wstring UniqueClassName(const wchar_t* base) {
    static int counter = 0;
    return std::wstring(base) + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

// A main window whose bus has the main-thread-call row, as the controller registers it.
class MainThreadCallTest : public ::testing::Test {
protected:
    // The row is added before the window is created, so the window does not exist at a time when a
    // call message would find no handler. Both asserts matter: a duplicate row or a failed Create
    // stops the test before its body runs.
    void SetUp() override {
        ASSERT_EQ(handlers_.Add(MessageId(MainWindowMessage::MainThreadCall),
                                [this](WindowHandle, std::uintptr_t&, std::intptr_t& lParam, bool& handled) {
                                    // lParam is the token of a stored call, not a pointer to it.
                                    // It is handed on unchecked, and ForgedTokensAreIgnored shows
                                    // that a bad one must do no harm here.
                                    RunPostedMainThreadCall(window_, static_cast<LPARAM>(lParam));
                                    handled = true;
                                    return std::intptr_t{0};
                                }),
                  MessageHandlerMap::AddOutcome::Added);
        ASSERT_TRUE(window_.Create(::GetModuleHandleW(nullptr), UniqueClassName(L"Vantrel.Test.Calls"), Theme::Light));
    }
    // Declared before window_, which is built from it: members are constructed in declaration
    // order and destroyed in reverse, so the map outlives the window.
    MessageHandlerMap handlers_;
    MainWindow window_{handlers_};
};

TEST_F(MainThreadCallTest, WorkerThreadsGetTheirValuesFromTheMainThread) {
    const DWORD mainThread = ::GetCurrentThreadId();
    constexpr int kWorkers = 4;
    std::vector<std::future<std::pair<bool, DWORD>>> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(std::async(std::launch::async, [this] {
            // 0 is not the id of a running thread, so a call that reported success without running
            // could not pass the comparison with mainThread.
            DWORD ranOn = 0;
            const bool ran = InvokeOnMainThread(&window_, [&ranOn] { ranOn = ::GetCurrentThreadId(); }, 10s);
            return std::make_pair(ran, ranOn);
        }));
    // The test thread is the one the workers wait for, so it has to keep pumping here. Calling
    // get() at once would block it, and the posted calls would sit in the queue until their 10 s
    // ran out.
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& worker : workers)
            if (worker.wait_for(0s) != std::future_status::ready) return false;
        return true;
    }));
    for (auto& worker : workers) {
        const auto [ran, ranOn] = worker.get();
        EXPECT_TRUE(ran);
        EXPECT_EQ(ranOn, mainThread);
    }
    // Each call's entry must have left the store, or finished calls would pile up in it for as
    // long as the window lives.
    EXPECT_EQ(window_.Payloads().Size(), 0u);
}

TEST_F(MainThreadCallTest, AWaiterGivesUpWhileTheMainThreadIsBlocked) {
    std::atomic<bool> ran{false};
    // The main thread does not pump until the worker has returned: its deadline passes first.
    const bool result = std::async(std::launch::async, [&] {
                            return InvokeOnMainThread(&window_, [&] { ran = true; }, 50ms);
                        }).get();
    EXPECT_FALSE(result);
    // The predicate is never true, so this simply pumps for 100 ms, long enough for the late
    // message to be dispatched.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_FALSE(ran);  // an abandoned call never runs, even once its message arrives
    EXPECT_EQ(window_.Payloads().Size(), 0u);
}

TEST_F(MainThreadCallTest, PostedCallsRunAndTheMainThreadCannotWaitForItself) {
    std::atomic<int> runs{0};
    // get() blocks this thread without pumping, which works because a posted call returns as soon
    // as it is queued. An InvokeOnMainThread in its place would wait until its deadline.
    std::async(std::launch::async, [&] { EXPECT_TRUE(PostToMainThread(&window_, [&] { ++runs; })); }).get();
    EXPECT_TRUE(PumpUntil([&] { return runs == 1; }));
    EXPECT_FALSE(InvokeOnMainThread(&window_, [&] { ++runs; }, 10s));  // refused at once on the main thread
    EXPECT_FALSE(InvokeOnMainThread(nullptr, [&] { ++runs; }, 10s));
    // Still 1 from the posted call: neither refused call ran its callable, now or later.
    EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadCallTest, AThrowingCallableFailsItsCallAndTheWindowServesOn) {
    std::atomic<bool> ran{false};
    auto worker = std::async(std::launch::async, [&] {
        return InvokeOnMainThread(&window_, [&] {
            ran = true;
            throw std::runtime_error("failed on the main thread");
        }, 10s);
    });
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    // get() returns false instead of rethrowing, so the exception does not reach the worker.
    // Checking ran as well tells this failure apart from a call that timed out or was refused.
    EXPECT_FALSE(worker.get());
    EXPECT_TRUE(ran);

    // A second call on the same window shows that the exception did not break the dispatching of
    // later messages.
    auto next = std::async(std::launch::async, [&] { return InvokeOnMainThread(&window_, [] {}, 10s); });
    ASSERT_TRUE(PumpUntil([&] { return next.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(next.get());
}

TEST_F(MainThreadCallTest, ForgedTokensAreIgnored) {
    auto other = std::make_shared<std::string>("kept for its own message");
    // A real token, but stored under another message's id. Sent with MainThreadCall it must not
    // match, since the payload behind it is a string and not a call.
    const auto foreignToken = window_.Payloads().Put(MessageId(MainWindowMessage::SwitchGestureProfile), other);
    int local = 0;
    // Small numbers, an arbitrary value, -1, a valid stack address and a live token of the wrong
    // message. The address would be readable memory if lParam were taken for a pointer, so the
    // handler must look values up and not dereference them.
    const LPARAM kForged[] = {0, 1, static_cast<LPARAM>(0xDEADBEEF), -1, reinterpret_cast<LPARAM>(&local),
                              static_cast<LPARAM>(foreignToken)};
    for (const LPARAM lParam : kForged)
        ASSERT_TRUE(::PostMessageW(window_.Window(), MessageId(MainWindowMessage::MainThreadCall), 0, lParam));
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(window_.Payloads().Size(), 1u);  // the other message's payload is untouched
    // Taken with the message it was stored for, the same token still yields its payload, so the
    // forged post did not use it up.
    EXPECT_NE(window_.TakePayload<std::string>(MainWindowMessage::SwitchGestureProfile,
                                               static_cast<LPARAM>(foreignToken)),
              nullptr);

    std::atomic<bool> ran{false};
    auto worker = std::async(std::launch::async, [&] { return InvokeOnMainThread(&window_, [&] { ran = true; }, 10s); });
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(worker.get());
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadCallTest, PostingWithoutAWindowReleasesThePayload) {
    auto payload = std::make_shared<std::string>("id");
    // Watches the payload without owning it. After the move below the bus holds the last
    // reference, so expired() proves that a failed post releases it and does not leave it in the
    // store.
    const std::weak_ptr<std::string> watch = payload;
    ::DestroyWindow(window_.Window());
    EXPECT_FALSE(window_.Exists());
    EXPECT_FALSE(window_.PostWithPayload(MainWindowMessage::SwitchGestureProfile, 0, std::move(payload)));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(window_.Payloads().Size(), 0u);
    EXPECT_FALSE(PostToMainThread(&window_, [] {}));
}

constexpr auto kLongWait = 120s;  // only a wake-up ends a wait this long within half of it

// The call's message is still queued when the window is destroyed and is lost with it: the waiter is
// released then, not at its deadline, and a call posted once the window is gone fails at once.
TEST_F(MainThreadCallTest, DestroyingTheWindowReleasesItsWaitersAtOnce) {
    std::atomic<bool> ran{false};
    const HWND window = window_.Window();
    auto waiter = std::async(std::launch::async, [&] {
        return InvokeOnMainThread(&window_, [&] { ran = true; }, kLongWait);
    });
    // Looked for, not dispatched: this thread does not pump until the window is gone.
    const UINT id = MessageId(MainWindowMessage::MainThreadCall);
    const auto deadline = std::chrono::steady_clock::now() + kLongWait / 2;
    MSG queued;
    // PM_NOREMOVE leaves the call in the queue, and the filter looks at this window and message
    // alone. Without this loop the window could be destroyed before the worker has posted, and the
    // test would cover the late call below instead.
    while (!::PeekMessageW(&queued, window, id, id, PM_NOREMOVE)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    // Windows lets only the thread that created a window destroy it; SetUp created it on this one.
    ASSERT_TRUE(::DestroyWindow(window));
    // The waiter's own limit is 120 s and this wait lasts at most 60 s, so a waiter that merely
    // ran into its deadline would normally fail here.
    ASSERT_EQ(waiter.wait_for(kLongWait / 2), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    EXPECT_EQ(window_.Payloads().Size(), 0u);

    // The MainWindow object is still alive and only its window is gone, so the call has to notice
    // that by itself. This thread does not pump meanwhile, so no dispatching can help it.
    auto late = std::async(std::launch::async, [&] {
        return InvokeOnMainThread(&window_, [&] { ran = true; }, kLongWait);
    });
    ASSERT_EQ(late.wait_for(kLongWait / 2), std::future_status::ready);
    EXPECT_FALSE(late.get());
    PumpUntil([] { return false; }, 100ms);
    EXPECT_FALSE(ran);
}

// Leaves Create to each test, which picks its own class name and theme. The handler map stays
// empty, so what these tests see does not depend on registered rows.
class MainWindowTest : public ::testing::Test {
protected:
    MessageHandlerMap handlers_;
    MainWindow window_{handlers_};
};

// A failed query yields an all-zero rectangle, which the size checks then report.
RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

TEST_F(MainWindowTest, ShowsTheSplashCentredThenBecomesTheHiddenOverlay) {
    ASSERT_TRUE(window_.Create(::GetModuleHandleW(nullptr), UniqueClassName(L"Vantrel.Test.Splash"), Theme::Dark));
    EXPECT_TRUE(window_.IsDark());
    EXPECT_FALSE(::IsWindowVisible(window_.Window()));  // created hidden

    window_.ShowSplash();
    EXPECT_TRUE(::IsWindowVisible(window_.Window()));
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT splash = WindowRect(window_.Window());
    EXPECT_EQ(splash.right - splash.left, 480);  // 96 dpi
    EXPECT_EQ(splash.bottom - splash.top, 300);
    // Centred in the work area, not the whole screen, so the taskbar counts. A work area of 1920 x
    // 1040 at (0, 0) gives left (1920 - 480) / 2 = 720 and top (1040 - 300) / 2 = 370.
    EXPECT_EQ(splash.left, work.left + (work.right - work.left - 480) / 2);
    EXPECT_EQ(splash.top, work.top + (work.bottom - work.top - 300) / 2);
    EXPECT_EQ(window_.CurrentMode(), MainWindow::Mode::Splash);

    window_.BecomeOverlay(0.5);
    EXPECT_EQ(window_.CurrentMode(), MainWindow::Mode::Overlay);
    EXPECT_FALSE(::IsWindowVisible(window_.Window()));
    const LONG_PTR extended = ::GetWindowLongPtrW(window_.Window(), GWL_EXSTYLE);
    const LONG_PTR kOverlayStyles[] = {WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TRANSPARENT,
                                       WS_EX_TOPMOST};
    for (const LONG_PTR style : kOverlayStyles) {
        SCOPED_TRACE(style);
        EXPECT_EQ(extended & style, style);
    }
    // WS_CAPTION includes the WS_BORDER bit, so a clear bit rules out a title bar as well as a
    // border.
    EXPECT_EQ(::GetWindowLongPtrW(window_.Window(), GWL_STYLE) & WS_BORDER, 0);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(window_.Window(), &key, &alpha, &flags));
    // Pixels of exactly this colour are not drawn, so the overlay has to paint magenta wherever
    // the desktop should show through.
    EXPECT_EQ(key, RGB(255, 0, 255));
    // 0.5 * 255 = 127.5, cut down to 127 and not rounded up.
    EXPECT_EQ(alpha, 127);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA | LWA_COLORKEY));
    const RECT overlay = WindowRect(window_.Window());
    // The virtual screen starts at a negative x when a monitor stands left of the primary one, so
    // the left edge cannot be assumed to be 0.
    EXPECT_EQ(overlay.left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(overlay.right - overlay.left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(overlay.bottom - overlay.top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST_F(MainWindowTest, ZOrderModesPlaceTheOverlay) {
    ASSERT_TRUE(window_.Create(::GetModuleHandleW(nullptr), UniqueClassName(L"Vantrel.Test.ZOrder"), Theme::Light));
    window_.BecomeOverlay(1.0);
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // The rows build on each other, so their order matters. Mode 1 keeps whatever size it finds:
    // one pixel after parking, the full virtual screen after mode 0. The first row also shows that
    // parking removes the topmost style BecomeOverlay set.
    const struct {
        std::int32_t mode;
        RECT expected;
        bool topmost;
    } kSteps[] = {
        {2, {x, y, x + 1, y + 1}, false},                   // parked
        {3, {x, y, x + 1, y + 1}, false},                   // unknown: nothing changes
        {1, {x, y, x + 1, y + 1}, false},                   // bottom, size and place kept
        {0, {x, y, x + width, y + height}, true},           // topmost over the virtual screen
        {1, {x, y, x + width, y + height}, false},
        {-1, {x, y, x + width, y + height}, false},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.mode);
        window_.SetOverlayZOrder(step.mode);
        const RECT rect = WindowRect(window_.Window());
        EXPECT_EQ(rect.left, step.expected.left);
        EXPECT_EQ(rect.top, step.expected.top);
        EXPECT_EQ(rect.right, step.expected.right);
        EXPECT_EQ(rect.bottom, step.expected.bottom);
        EXPECT_EQ((::GetWindowLongPtrW(window_.Window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, step.topmost);
    }
}

TEST_F(MainWindowTest, OpacityIsClampedAndAppliedOnlyToTheOverlay) {
    ASSERT_TRUE(window_.Create(::GetModuleHandleW(nullptr), UniqueClassName(L"Vantrel.Test.Opacity"), Theme::Light));
    window_.SetOpacity(0.25);  // still the splash: stored only
    EXPECT_EQ(window_.Alpha(), 63);
    BYTE alpha = 0;
    // The query fails for a window without layered attributes, which shows that the splash was
    // left alone although Alpha() already reports 63 (0.25 * 255 = 63.75, cut down).
    EXPECT_FALSE(::GetLayeredWindowAttributes(window_.Window(), nullptr, &alpha, nullptr));
    window_.BecomeOverlay(0.5);
    const struct {
        double fraction;
        BYTE alpha;
    } kRows[] = {{1.7, 255}, {-0.2, 0}, {0.85, 216}};
    // 1.7 is clamped to 1 and gives 255, -0.2 is clamped to 0, and 0.85 * 255 = 216.75 is cut down
    // to 216. The stored value and the window's own must agree for each.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.fraction);
        window_.SetOpacity(row.fraction);
        EXPECT_EQ(window_.Alpha(), row.alpha);
        ASSERT_TRUE(::GetLayeredWindowAttributes(window_.Window(), nullptr, &alpha, nullptr));
        EXPECT_EQ(alpha, row.alpha);
    }
}

TEST(SplashPicture, TheProgramCarriesBothPictures) {
    const std::wstring exe = testing::TestBinaryFolder() + L"\\Vantrel.exe";
    // Mapped as data, so none of the program's code runs in this process; the handle serves for
    // reading resources.
    HMODULE program = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    for (const int id : {kLightSplashResource, kDarkSplashResource}) {
        SCOPED_TRACE(id);
        const base::UniqueGdiObject picture = LoadSplashPicture(program, id);
        ASSERT_TRUE(picture);
        BITMAP info{};
        ASSERT_NE(::GetObjectW(picture.Get(), sizeof info, &info), 0);
        // The same 480 x 300 as the splash window at 96 dpi, so the picture fills it there without
        // scaling.
        EXPECT_EQ(info.bmWidth, 480);
        EXPECT_EQ(info.bmHeight, 300);
    }
    // An id without a picture and a module without the pictures both give an empty object. The
    // second shows that the lookup stays in the module passed in and does not fall back to
    // another.
    EXPECT_FALSE(LoadSplashPicture(program, 212));
    EXPECT_FALSE(LoadSplashPicture(::GetModuleHandleW(nullptr), kLightSplashResource));
    ::FreeLibrary(program);
}

TEST(StartupGate, TheRealVersionPassesTheGate) {
    OsVersion version;
    ASSERT_TRUE(GetRealOsVersion(version));
    // Windows 11 reports major version 10 too, so the gate tells releases apart by the build
    // number.
    EXPECT_EQ(version.major, 10u);
    EXPECT_TRUE(IsWindowsBuildSupported(version.build));
}

// Closing during start-up ends the open message box with its cancel result; later boxes of that
// thread return theirs at once. On a thread of its own: the abort flag is never cleared.
TEST(DialogAbort, EndsOpenBoxesAndAnswersLaterOnesAtOnce) {
    std::thread([] {
        // Static because the timer callback must convert to a plain function pointer and so cannot
        // capture a local.
        static std::atomic<bool> aborted{false};
        // A timer without a window belongs to this thread, and its callback runs when the thread
        // dispatches messages. Here that is the message box's own loop, so the first tick arrives
        // while the box is open. The exchange keeps later ticks from suppressing again.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) noexcept {
            if (!aborted.exchange(true)) dialogs::SuppressDialogsOnCurrentThread();
        });
        ASSERT_NE(timer, 0u);
        MessageBoxOptions options;
        options.heading = u"Heading";
        // Blocks until the timer ends the box. With no cancelResult set, a Yes/No box counts No as
        // its cancel result.
        EXPECT_EQ(ShowMessageBox(u"Caption", u"Body", MessageBoxButtonSet::YesNo, MessageBoxIcon::Warning, options),
                  kResultNo);
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(dialogs::DialogsSuppressedOnCurrentThread());
        EXPECT_EQ(ShowMessageBox(u"Caption", u"Body", MessageBoxButtonSet::OkCancel, MessageBoxIcon::None, {}),
                  kResultCancel);
        // An explicit cancelResult takes precedence over the button set's default, so the same
        // Yes/No box now answers Yes.
        options.cancelResult = kResultYes;
        EXPECT_EQ(ShowMessageBox(u"Caption", u"Body", MessageBoxButtonSet::YesNo, MessageBoxIcon::None, options),
                  kResultYes);
    }).join();
    EXPECT_FALSE(dialogs::DialogsSuppressedOnCurrentThread());  // the test thread's own flag is untouched
}

}  // namespace
}  // namespace vn::app
