// The Window builtins for real under Wine, against windows of a second process (this test executable
// started again): a plain window with an owned popup, an edit control holding 2,000,000 characters, a
// mirrored window, a hidden "Ärger" window, a borderless full-screen window, a window whose thread
// can be made to hang, and one that closes on request.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Base/Win32/UniqueHandle.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Utility/RunThread.h"
#include "Builtins/Window/WindowBuiltinHost.h"
#include "Builtins/Window/WindowPropertyStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/SelfChildProcess.h"

namespace vn::scripting::testing {
namespace {

using namespace std::chrono_literals;

// The target registers this class and Find searches by it, so windows of other programs with the
// same title are not picked up.
constexpr wchar_t kClass[] = L"VnWindowTarget";
constexpr UINT kHang = WM_APP + 1;       // the thread sleeps three seconds
constexpr UINT kCreateLate = WM_APP + 2;  // a window appears 300 ms later
constexpr UINT_PTR kLateTimer = 7;

// A null HWND becomes the null window value, so W(nullptr) is how the tests write "no window
// found".
Value W(HWND window) { return Value::Window(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window))); }
HWND H(const Value& value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.AsWindow())); }

LRESULT CALLBACK TargetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        // One thread owns all the target's windows, so this sleep stops every one of them from
        // answering, not just the window that got the message.
        case kHang: ::Sleep(3000); return 0;
        // The delay lets the test enter its wait before the window exists. The timer is stopped
        // when it first fires, so each request makes one window.
        case kCreateLate: ::SetTimer(window, kLateTimer, 300, nullptr); return 0;
        case WM_TIMER:
            if (wParam == kLateTimer) {
                ::KillTimer(window, kLateTimer);
                ::CreateWindowExW(0, kClass, L"VnTarget Late", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
            }
            return 0;
        case WM_DESTROY:
            wchar_t title[64] = {};
            ::GetWindowTextW(window, title, 64);
            // Only the plain window ends the message loop; closing the late window must leave the
            // process running. The title is the test for this, so no test may rename the plain
            // window.
            if (std::wstring(title) == L"VnTarget Plain") ::PostQuitMessage(0);
            return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Takes edges and passes on a size: {100, 100, 500, 400} makes a window of 400 by 300. For a popup
// the last argument sets its owner, not a parent.
HWND MakeWindow(const wchar_t* title, DWORD style, DWORD exStyle, RECT r, HWND owner = nullptr) {
    return ::CreateWindowExW(exStyle, kClass, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// The second process: its windows live until the plain one is closed (or a minute passes).
TEST(WindowTarget, Serve) {
    // In an ordinary run of the tests the variable is unset and the call returns 0, so this case
    // is skipped instead of blocking for up to a minute.
    if (!::GetEnvironmentVariableW(L"VN_WINDOW_TARGET", nullptr, 0)) GTEST_SKIP() << "run as the target process only";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TargetProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    ASSERT_TRUE(::RegisterClassW(&windowClass));
    const DWORD overlapped = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    HWND plain = MakeWindow(L"VnTarget Plain", overlapped, 0, {100, 100, 500, 400});
    MakeWindow(L"VnTarget Popup", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, {600, 100, 800, 200}, plain);
    MakeWindow(L"VnTarget Mirrored", overlapped, WS_EX_LAYOUTRTL, {300, 200, 700, 500});
    // Created without WS_VISIBLE, so it is the hidden window of the search tests. Its first letter
    // is outside ASCII, which makes them check case folding there too.
    MakeWindow(L"\u00C4rger VnTarget", WS_OVERLAPPEDWINDOW, 0, {10, 10, 200, 200});
    // Covers the whole 1280 by 800 screen that the geometry tests count on, without a caption or
    // border.
    MakeWindow(L"VnTarget Full", WS_POPUP | WS_VISIBLE, 0, {0, 0, 1280, 800});
    MakeWindow(L"VnTarget Hang", overlapped, 0, {400, 400, 600, 600});
    MakeWindow(L"VnTarget Closer", overlapped, 0, {500, 500, 700, 700});
    ::SetPropW(plain, L"ChildProp", reinterpret_cast<HANDLE>(77));
    // Last, since filling it takes a while: a single-line edit (a multi-line one lays the text out).
    HWND editHost = MakeWindow(L"VnTarget Edit", overlapped, 0, {200, 300, 600, 500});
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 300, 100, editHost,
                                  nullptr, nullptr, nullptr);
    ::SendMessageW(edit, EM_SETLIMITTEXT, 3'000'000, 0);
    // Well above the 1,048,576 characters that the control text test expects back, so that test
    // sees the cut. The raised limit above leaves room for it.
    const std::wstring big(2'000'000, L'x');
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str()));
    ::UpdateWindow(edit);  // its first paint measures the whole text: done before the tests start
    ::SetTimer(nullptr, 0, 60'000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A WM_TIMER without a window comes from the one-minute timer, while the late-window timer
        // carries its window. This ends the process even if the tests never close the plain
        // window.
        if (message.message == WM_TIMER && message.hwnd == nullptr) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Starts one target process for the whole suite. Its windows keep what a test did to them, so a
// test that hangs, hides or disables one has to bring it back before it ends.
class WindowBuiltinsWin32 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The child runs only the Serve case, and the variable makes that case go ahead instead of
        // skipping.
        process_ = vn::testing::StartSelfAsChild(L"WindowTarget.Serve", {{L"VN_WINDOW_TARGET", L"1"}}, &processId_);
        ASSERT_NE(process_, nullptr);
        ASSERT_TRUE(vn::testing::Eventually(
            [] {
                // The edit control is made and filled last, so its full length shows that all the
                // other windows exist too. While the host window is missing, the lookup gives null
                // and the check is tried again.
                HWND edit = ::GetWindow(Find(L"VnTarget Edit"), GW_CHILD);
                DWORD_PTR length = 0;
                return edit && ::SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length) &&
                       length == 2'000'000;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(50)));
        // And idle: the probe before each change gives the target one second to answer.
        ASSERT_TRUE(vn::testing::Eventually(
            [] {
                DWORD_PTR answer = 0;
                // WM_NULL does nothing in the target, so an answer within 100 ms shows only that
                // its thread is taking messages again.
                return ::SendMessageTimeoutW(Find(L"VnTarget Plain"), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) != 0;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(50)));
    }
    static void TearDownTestSuite() {
        ::PostMessageW(Find(L"VnTarget Plain"), WM_CLOSE, 0, 0);
        // Closing the plain window should end the process through its message loop. One that is
        // still running after ten seconds is ended by force, so that it does not outlive the
        // tests.
        if (::WaitForSingleObject(process_, 10'000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
        ::CloseHandle(process_);
    }
    // FindWindowW also finds hidden windows, and gives null when the title does not exist.
    static HWND Find(const wchar_t* title) { return ::FindWindowW(kClass, title); }
    static RECT Rect(HWND window) {
        RECT r{};
        ::GetWindowRect(window, &r);
        return r;
    }
    // For calls that should succeed: an error is recorded as a failure with its text, and an empty
    // value is returned so that the test goes on. Calls that should fail use CallBuiltin directly.
    Value Call(BuiltinHandler handler, std::vector<Value> args) {
        const CallOutcome outcome = CallBuiltin(handler, std::move(args), context_);
        EXPECT_TRUE(outcome.value) << outcome.error;
        return outcome.value ? *outcome.value : Value();
    }

    static inline HANDLE process_ = nullptr;
    static inline DWORD processId_ = 0;
    // gtest builds a new fixture for each test, so results kept in the context, such as an
    // enumerated list, do not reach the next one.
    ExecutionContext context_;
};

// Each step starts from the bounds the step before it left, so the expected numbers depend on the
// order. They assume one screen of 1280 by 800 whose work area is all of it.
TEST_F(WindowBuiltinsWin32, GeometryMovesResizesAndSnaps) {
    HWND plain = Find(L"VnTarget Plain");
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(plain), I(150), I(120)}), B(true));
    EXPECT_EQ(Rect(plain).left, 150);  // no DWM under Wine: the visible frame is the window rectangle
    EXPECT_EQ(Call(Bi_WindowResizeTo, {W(plain), I(500), I(350)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetWidth, {W(plain)}), I(500));
    EXPECT_EQ(Call(Bi_WindowGetHeight, {W(plain)}), I(350));
    EXPECT_EQ(Call(Bi_WindowGetX, {W(plain)}), I(150));
    EXPECT_EQ(Call(Bi_WindowGetY, {W(plain)}), I(120));
    // Position 0 is the left half: 1280 / 2 = 640 wide and the full 800 high.
    EXPECT_EQ(Call(Bi_WindowSnap, {W(plain), I(0)}), B(true));
    const RECT snapped = Rect(plain);
    EXPECT_EQ(snapped.left, 0);
    EXPECT_EQ(snapped.right, 640);
    EXPECT_EQ(snapped.bottom, 800);
    // The width is still 640 from the snap, so the left edge is (1280 - 640) / 2 = 320.
    EXPECT_EQ(Call(Bi_WindowSnap, {W(plain), I(11)}), B(true));  // centred, size kept
    EXPECT_EQ(Rect(plain).left, 320);
    // Sticks out by 1200 + 300 - 1280 = 220 to the right and 700 + 200 - 800 = 100 below.
    // EnsureVisible moves it back by that much, to 980 and 600, and keeps its size.
    EXPECT_EQ(Call(Bi_WindowSetBounds, {W(plain), I(1200), I(700), I(300), I(200)}), B(true));
    EXPECT_EQ(Call(Bi_WindowEnsureVisible, {W(plain)}), B(true));
    EXPECT_EQ(Rect(plain).left, 980);
    EXPECT_EQ(Rect(plain).top, 600);
    // Clipping keeps the corner and shortens the window: 1280 - 1100 = 180 wide and 800 - 600 =
    // 200 high.
    EXPECT_EQ(Call(Bi_WindowSetBounds, {W(plain), I(1100), I(600), I(300), I(300)}), B(true));
    EXPECT_EQ(Call(Bi_WindowClipToScreen, {W(plain)}), B(true));  // only the overflow is cut
    EXPECT_EQ(Rect(plain).right - Rect(plain).left, 180);
    EXPECT_EQ(Rect(plain).bottom - Rect(plain).top, 200);
    // Centres the clipped size: (1280 - 180) / 2 = 550 and (800 - 200) / 2 = 300.
    EXPECT_EQ(Call(Bi_WindowCenterToScreen, {W(plain)}), B(true));
    EXPECT_EQ(Rect(plain).left, 550);
    EXPECT_EQ(Rect(plain).top, 300);
    EXPECT_EQ(Call(Bi_WindowFitToScreen, {W(plain)}), B(true));
    EXPECT_EQ(Rect(plain).right, 1280);
    // Gives the plain window back the bounds it was created with, since later tests share it.
    EXPECT_EQ(Call(Bi_WindowSetBounds, {W(plain), I(100), I(100), I(400), I(300)}), B(true));
    // One monitor: the next monitor is this one, and a window inside its work area stays put.
    EXPECT_EQ(Call(Bi_WindowSendToNextMonitor, {W(plain), B(false)}), B(true));
    EXPECT_EQ(Rect(plain).left, 100);
    // Case does not matter but the whole name does: "Display" on its own is only the start of the
    // name and finds no monitor.
    EXPECT_EQ(Call(Bi_WindowSendToMonitorName, {W(plain), T(u"display1"), B(false)}), B(true));
    EXPECT_EQ(Call(Bi_WindowSendToMonitorName, {W(plain), T(u"Display"), B(false)}), B(false));
    EXPECT_EQ(Call(Bi_WindowGetDpi, {W(plain)}), I(96));
}

TEST_F(WindowBuiltinsWin32, ShowStatesEnabledTitleAndAlpha) {
    HWND closer = Find(L"VnTarget Closer");
    EXPECT_EQ(Call(Bi_WindowMinimize, {W(closer)}), B(true));
    EXPECT_TRUE(::IsIconic(closer));
    EXPECT_EQ(Call(Bi_WindowRestore, {W(closer)}), B(true));
    EXPECT_EQ(Call(Bi_WindowRestore, {W(closer)}), B(true));  // a normal window: true
    EXPECT_EQ(Call(Bi_WindowMaximize, {W(closer)}), B(true));
    EXPECT_EQ(Call(Bi_WindowIsMaximized, {W(closer)}), B(true));
    EXPECT_EQ(Call(Bi_WindowIsFullScreen, {W(closer)}), B(false));  // maximized is never full screen
    EXPECT_EQ(Call(Bi_WindowRestore, {W(closer)}), B(true));
    EXPECT_EQ(Call(Bi_WindowSetEnabled, {W(closer), B(false)}), B(true));
    EXPECT_FALSE(::IsWindowEnabled(closer));
    EXPECT_EQ(Call(Bi_WindowIsEnabled, {W(closer)}), B(false));
    // Enabled again at once, because the rest of the test and later ones use the same window.
    EXPECT_EQ(Call(Bi_WindowSetEnabled, {W(closer), B(true)}), B(true));
    EXPECT_EQ(Call(Bi_WindowSetTitle, {W(closer), T(u"VnTarget Closer")}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetTitle, {W(closer)}), T(u"VnTarget Closer"));
    // A window that was never layered counts as fully opaque.
    EXPECT_EQ(Call(Bi_WindowGetAlpha, {W(closer)}), I(255));
    // Values outside 0 to 255 are clamped: -5 becomes 0, and the window turns layered to carry it.
    // Further down 300 becomes 255, which takes the layered style off again.
    EXPECT_EQ(Call(Bi_WindowSetAlpha, {W(closer), I(-5)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetAlpha, {W(closer)}), I(0));
    EXPECT_TRUE(::GetWindowLongPtrW(closer, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(Call(Bi_WindowSetAlpha, {W(closer), I(128)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetAlpha, {W(closer)}), I(128));
    EXPECT_EQ(Call(Bi_WindowSetAlpha, {W(closer), I(300)}), B(true));
    EXPECT_FALSE(::GetWindowLongPtrW(closer, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(Call(Bi_WindowGetAlpha, {W(closer)}), I(255));
    HWND full = Find(L"VnTarget Full");
    EXPECT_EQ(Call(Bi_WindowSetTopmost, {W(full), B(true)}), B(true));
    EXPECT_EQ(Call(Bi_WindowIsTopmost, {W(full)}), B(true));
    // Toggling goes by the current state, so after the call that set topmost it has to clear it.
    EXPECT_EQ(Call(Bi_WindowToggleTopmost, {W(full)}), B(true));
    EXPECT_EQ(Call(Bi_WindowIsTopmost, {W(full)}), B(false));
    EXPECT_EQ(Call(Bi_WindowSetActive, {W(closer)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetActive, {}), W(closer));
    EXPECT_EQ(Call(Bi_WindowBringToFront, {W(full)}), B(true));
    EXPECT_EQ(Call(Bi_WindowSendToBottom, {W(full)}), B(true));
}

TEST_F(WindowBuiltinsWin32, IdentityAndQueries) {
    HWND plain = Find(L"VnTarget Plain");
    HWND popup = Find(L"VnTarget Popup");
    HWND editHost = Find(L"VnTarget Edit");
    HWND edit = ::GetWindow(editHost, GW_CHILD);
    EXPECT_EQ(Call(Bi_WindowGetClassName, {W(plain)}), T(u"VnWindowTarget"));
    // The id comes from starting the process, so this also shows that the windows found belong to
    // this run's target.
    EXPECT_EQ(Call(Bi_WindowGetProcessId, {W(plain)}), I(processId_));
    const std::u16string path = Call(Bi_WindowGetExecutableFullPath, {W(plain)}).AsText();
    EXPECT_TRUE(path.ends_with(u"\\vn_tests_builtins.exe"));
    EXPECT_EQ(Call(Bi_WindowGetExecutableName, {W(plain)}), T(u"vn_tests_builtins.exe"));
    EXPECT_EQ(Call(Bi_WindowIsElevated, {W(plain)}), B(true));  // every Wine process is elevated
    // For an owned popup GetParent gives the owner, so both builtins give the plain window.
    EXPECT_EQ(Call(Bi_WindowGetOwner, {W(popup)}), W(plain));
    EXPECT_EQ(Call(Bi_WindowGetParent, {W(popup)}), W(plain));
    EXPECT_EQ(Call(Bi_WindowGetOwner, {W(plain)}), W(nullptr));
    EXPECT_EQ(Call(Bi_WindowGetRoot, {W(edit)}), W(editHost));
    EXPECT_EQ(Call(Bi_WindowGetMovableAncestor, {W(edit)}), W(editHost));
    // The control holds 2,000,000 characters, and the builtin returns 1,048,576 of them, which is
    // 2 to the power of 20.
    EXPECT_EQ(Call(Bi_WindowGetControlText, {W(edit)}).AsText().size(), 1'048'576u);
    // The edit control was made 300 wide without a border, so its client area has the same width.
    EXPECT_EQ(Call(Bi_WindowGetClientWidth, {W(edit)}), I(300));
    EXPECT_EQ(Call(Bi_WindowIsFullScreen, {W(Find(L"VnTarget Full"))}), B(true));
    EXPECT_EQ(Call(Bi_WindowIsCloaked, {W(plain)}), B(false));
    EXPECT_EQ(Call(Bi_WindowIsVisible, {W(::FindWindowW(kClass, L"\u00C4rger VnTarget"))}), B(false));

    HWND mirrored = Find(L"VnTarget Mirrored");
    POINT origin{0, 0};
    ::ClientToScreen(mirrored, &origin);
    // The origin from ClientToScreen is the reference, so the test does not depend on frame
    // widths. In a mirrored window, client x runs from the right edge to the left: client 10 is
    // screen origin.x - 10, while y is not mirrored.
    EXPECT_EQ(Call(Bi_WindowMapClientPointToScreenX, {W(mirrored), I(0), I(0)}), I(origin.x));
    EXPECT_EQ(Call(Bi_WindowMapClientPointToScreenX, {W(mirrored), I(10), I(0)}), I(origin.x - 10));  // grows left
    EXPECT_EQ(Call(Bi_WindowMapScreenPointToClientX, {W(mirrored), I(origin.x - 10), I(0)}), I(10));
    EXPECT_EQ(Call(Bi_WindowMapClientPointToScreenY, {W(mirrored), I(0), I(5)}), I(origin.y + 5));
}

TEST_F(WindowBuiltinsWin32, FindingAndEnumerating) {
    HWND plain = Find(L"VnTarget Plain");
    HWND hidden = ::FindWindowW(kClass, L"\u00C4rger VnTarget");
    EXPECT_EQ(Call(Bi_WindowFindByTitle, {T(u"vntarget PLAIN")}), W(plain));
    EXPECT_EQ(Call(Bi_WindowFindByTitle, {T(u"\u00E4rger")}), W(nullptr));  // hidden windows are not found
    EXPECT_EQ(Call(Bi_WindowTitleContains, {W(hidden), T(u"\u00E4RGER")}), B(true));
    EXPECT_EQ(Call(Bi_WindowFindByClassName, {T(u"vnwindowtarget")}).IsWindow(), true);
    // Which of the process's windows comes back is left open, so the check is on the owning
    // process, not on one handle.
    const HWND fromProcess = H(Call(Bi_WindowFromProcessId, {I(processId_)}));
    DWORD owner = 0;
    ::GetWindowThreadProcessId(fromProcess, &owner);
    EXPECT_EQ(owner, processId_);
    // Returns how many windows matched, and GetEnumeratedAt then reads them by index from 0. The
    // small letter in the pattern matches the capital in the title.
    EXPECT_EQ(Call(Bi_WindowFindAllByTitleRegex, {T(u"^\u00E4rger")}), I(1));  // hidden ones included
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(0)}), W(hidden));
    // Goes past Call, which would record the expected error as a failure. The list from the search
    // before must survive the invalid pattern.
    const CallOutcome bad = CallBuiltin(Bi_WindowFindAllByTitleRegex, {T(u"(")}, context_);
    EXPECT_EQ(bad.error, ErrorText(base::StringId::WindowTitleRegexInvalid));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(0)}), W(hidden));  // the list is kept
    // The target made eight top-level windows, the hidden one included. The check is for at least
    // eight because this test process runs the same executable and may have windows too.
    EXPECT_GE(Call(Bi_WindowFindAllByExecutableRegex, {T(u"VN_TESTS_builtins\\.exe$")}).AsInteger(), 8);
    EXPECT_GE(Call(Bi_WindowGetAllTopLevel, {}).AsInteger(), 8);
    EXPECT_EQ(Call(Bi_WindowGetAllChildren, {W(Find(L"VnTarget Edit")), B(true)}), I(1));
    EXPECT_EQ(Call(Bi_WindowFromPoint, {I(5), I(5)}).IsWindow(), true);
}

// The thread sleeps for three seconds. The two changing calls, at about a second each, must both
// fall within that time to meet a target that does not answer.
TEST_F(WindowBuiltinsWin32, HungTargetsAnswerFalseWithinAboutASecond) {
    HWND hang = Find(L"VnTarget Hang");
    ::PostMessageW(hang, kHang, 0, 0);
    // The message was posted, so the target needs a moment to take it and fall asleep before the
    // clock starts.
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(hang), I(10), I(10)}), B(false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(Call(Bi_WindowSetTitle, {W(hang), T(u"x")}), B(false));
    EXPECT_EQ(Call(Bi_WindowGetTitle, {W(hang)}), T(u"VnTarget Hang"));  // GetWindowTextW does not wait
    // Waits until the thread answers again. All target windows share it, so the next test would
    // otherwise meet a hung target.
    ASSERT_TRUE(vn::testing::Eventually([&] {
        DWORD_PTR answer = 0;
        return ::SendMessageTimeoutW(hang, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) != 0;
    }));
}

TEST_F(WindowBuiltinsWin32, WaitsForAWindowAndForItsClose) {
    ::PostMessageW(Find(L"VnTarget Plain"), kCreateLate, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    const Value late = Call(Bi_WindowWaitFor, {T(u"^vntarget late$"), I(5000)});
    // The clock starts after the request was posted, so the wait can measure a little under the
    // timer's 300 ms; 250 leaves room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    ASSERT_EQ(late, W(Find(L"VnTarget Late")));
    // A timeout of 0 checks once and returns, here while the window is still open.
    EXPECT_EQ(Call(Bi_WindowWaitClose, {late, I(0)}), B(false));
    // The builtin blocks this thread until the window closes, so the request has to come from
    // another one, late enough for the wait to have begun.
    std::thread closer([&] {
        std::this_thread::sleep_for(200ms);
        ::PostMessageW(H(late), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(Call(Bi_WindowWaitClose, {late, I(5000)}), B(true));
    // The thread uses late by reference, and destroying a std::thread that was not joined ends the
    // program.
    closer.join();

    // No window has this title, so the wait would last its full ten seconds. Stopping the run must
    // end it early, with the null window as for a search without result.
    RunThread run;
    auto waiting = run.Call(Bi_WindowWaitFor, {T(u"never there"), I(10'000)});
    std::this_thread::sleep_for(200ms);
    const auto stopped = std::chrono::steady_clock::now();
    run.Stop();
    // An ASSERT, because get() below would block if the wait had not ended.
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 300ms);
    EXPECT_EQ(waiting.get().value, W(nullptr));
}

TEST_F(WindowBuiltinsWin32, PropertiesSetByEitherProcess) {
    HWND plain = Find(L"VnTarget Plain");
    // The target set this property itself with plain SetPropW, so the builtin also reads values
    // that no script stored.
    EXPECT_EQ(Call(Bi_WindowGetPropertyInteger, {W(plain), T(u"ChildProp")}), I(77));
    EXPECT_EQ(Call(Bi_WindowGetPropertyInteger, {W(plain), T(u"childprop")}), I(77));  // system names ignore case
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(plain), T(u"Mark"), T(u"abc")}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(plain), T(u"Mark")}), T(u"abc"));
    const std::int64_t count = Call(Bi_WindowGetAllProperties, {W(plain)}).AsInteger();
    bool sawChild = false;
    // The count from GetAllProperties bounds the index. Other properties may be on the window too,
    // so the loop looks for the name instead of a fixed place.
    for (std::int64_t i = 0; i < count; ++i)
        sawChild = sawChild || Call(Bi_WindowGetEnumeratedPropertyNameAt, {I(i)}) == T(u"ChildProp");
    EXPECT_TRUE(sawChild);
    ::SetPropW(plain, L"Mark", reinterpret_cast<HANDLE>(5));  // tampered with
    // The raw value no longer leads to the stored text, so the read gives an empty text rather
    // than taking 5 for a text.
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(plain), T(u"Mark")}), T(u""));
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(plain), T(u"Count"), I(9)}), B(true));
    // Removes what the builtins stored, here Count. Mark stays because its value was replaced from
    // outside, so the test takes it off itself.
    ProcessWindowPropertyStore().RemoveScriptWindowProperties(PlatformWindowSystem());
    EXPECT_EQ(::GetPropW(plain, L"Count"), nullptr);
    EXPECT_EQ(::GetPropW(plain, L"Mark"), reinterpret_cast<HANDLE>(5));  // not ours any more: left alone
    ::RemovePropW(plain, L"Mark");
}

// Accepts every request and keeps the notices in call order, so a test can check which windows the
// builtins reported.
class RecordingHost final : public IWindowBuiltinHost {
public:
    bool HasMainWindow() override { return true; }
    HideReservation ReserveAndHide(WindowHandle, const std::function<void()>& hide) override {
        // The callback does the actual hiding, so it must run here or the window would stay
        // visible although the reservation is reported as made.
        hide();
        return HideReservation::Reserved;
    }
    void CancelHiddenReservation(WindowHandle) override {}
    bool PostHiddenWindow(WindowHandle window, std::u16string path) override {
        hidden.emplace_back(window, std::move(path));
        return true;
    }
    void PostShownWindow(WindowHandle window) override { shown.push_back(window); }
    WindowHandle LastFocusWindow() override { return WindowHandle::Null; }
    std::vector<std::pair<WindowHandle, std::u16string>> hidden;
    std::vector<WindowHandle> shown;
};

TEST_F(WindowBuiltinsWin32, HideAndShowPostTheirNotices) {
    RecordingHost host;
    // The builtins keep using this pointer to a local object, so it is set back to null before the
    // test ends.
    SetWindowBuiltinHost(&host);
    HWND popup = Find(L"VnTarget Popup");
    HWND hidden = ::FindWindowW(kClass, L"\u00C4rger VnTarget");
    EXPECT_EQ(Call(Bi_WindowHide, {W(hidden)}), B(true));  // already hidden: nothing tracked
    EXPECT_TRUE(host.hidden.empty());
    // The desktop window must be refused.
    EXPECT_EQ(Call(Bi_WindowHide, {W(::GetDesktopWindow())}), B(false));
    EXPECT_EQ(Call(Bi_WindowHide, {W(popup)}), B(true));
    // Polled, because the window belongs to another process and the change may show only after the
    // builtin has returned.
    EXPECT_TRUE(vn::testing::Eventually([&] { return !::IsWindowVisible(popup); }));
    ASSERT_EQ(host.hidden.size(), 1u);
    EXPECT_TRUE(host.hidden[0].second.ends_with(u"\\vn_tests_builtins.exe"));
    // Brings back the popup that later tests may need, and must give exactly one shown notice.
    EXPECT_EQ(Call(Bi_WindowShow, {W(popup)}), B(true));
    EXPECT_TRUE(vn::testing::Eventually([&] { return ::IsWindowVisible(popup) != FALSE; }));
    EXPECT_EQ(host.shown.size(), 1u);
    SetWindowBuiltinHost(nullptr);
}

}  // namespace
}  // namespace vn::scripting::testing
