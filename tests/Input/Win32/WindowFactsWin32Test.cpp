// The group lookups against real windows: those of a second test process (the test executable started
// again as a window-showing child) and windows of this process on a blocked thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/CaseFoldInvariant.h"
#include "Input/Win32/WindowIdentityQueries.h"
#include "Storage/ConfigStore.h"
#include "Support/Gate.h"
#include "Support/Win32/SelfChildProcess.h"

namespace vn::input {
namespace {

constexpr wchar_t kChildClass[] = L"VnInputTestChild";
constexpr wchar_t kReadyVariable[] = L"VN_INPUT_CHILD_READY";
constexpr wchar_t kQuitVariable[] = L"VN_INPUT_CHILD_QUIT";
// The cache test needs this many: 32 windows to fill the cache, a 33rd to force an eviction and a
// 34th not yet looked up when the lock is held.
constexpr int kChildWindows = 34;

// Yields an empty string for an unset variable and also for one that does not fit. On a short
// buffer the call returns the size needed, so a value of 600 characters gives 601, which fails the
// length check instead of exposing an unfilled buffer.
std::wstring Environment(const wchar_t* name) {
    wchar_t value[512];
    const DWORD length = ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

// Used on both sides: the child titles its windows with it and the parent recognises them by it.
std::wstring ChildTitle(int n) { return L"Child Window " + std::to_wstring(n); }

// Runs only when started by WindowsOfASecondProcess below: shows the windows, then waits to be told to go.
TEST(InputWindowChild, ShowsWindowsUntilTold) {
    const std::wstring readyName = Environment(kReadyVariable);
    // In an ordinary run the variable is unset, so this test skips instead of holding up the run
    // for a minute.
    if (readyName.empty()) GTEST_SKIP() << "runs only as the window-showing child";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kChildClass;
    ASSERT_NE(::RegisterClassW(&windowClass), 0);
    std::vector<HWND> windows;
    for (int n = 1; n <= kChildWindows; ++n) {
        // Created without WS_VISIBLE; EnumWindows in the parent lists hidden top-level windows as
        // well.
        windows.push_back(::CreateWindowExW(0, kChildClass, ChildTitle(n).c_str(), WS_OVERLAPPEDWINDOW, 10 * n, 10 * n, 300,
                                            200, nullptr, nullptr, windowClass.hInstance, nullptr));
        ASSERT_NE(windows.back(), nullptr);
    }
    // Opened, not created: the parent must have made both events before starting this process.
    // Each handle asks for just the right it needs, setting one and waiting on the other.
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str());
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, Environment(kQuitVariable).c_str());
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(quit, nullptr);
    ::SetEvent(ready);
    // Answers messages (a title asked by message, for one) until told to go, for 60 s at most.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        // Wakes for the quit event, for incoming messages or after 100 ms, so the deadline above
        // is checked again even when nothing happens.
        if (::MsgWaitForMultipleObjects(1, &quit, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    for (HWND window : windows) ::DestroyWindow(window);
    ::CloseHandle(ready);
    ::CloseHandle(quit);
}

// The processId must be set and the vector sized before enumeration starts, because the callback
// filters by the one and writes into the other by index.
struct ChildWindows {
    DWORD processId = 0;
    std::vector<HWND> windows;  // in title order: windows[n - 1] is "Child Window n"
};

BOOL CALLBACK CollectChildWindows(HWND window, LPARAM context) noexcept {
    auto& child = *reinterpret_cast<ChildWindows*>(context);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId != child.processId) return TRUE;
    wchar_t title[64];
    const int length = ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    for (int n = 1; n <= kChildWindows; ++n) {
        // The whole title is compared, so "Child Window 12" matches n = 12 and is stored at index
        // 11, without also matching n = 1. A failed read counts as an empty title and matches
        // nothing.
        if (std::wstring_view(title, static_cast<std::size_t>(std::max(length, 0))) == ChildTitle(n)) child.windows[n - 1] = window;
    }
    // Going on after a match is needed, since one enumeration has to collect the whole set in
    // whatever order the windows come.
    return TRUE;
}

// The second process, started once for the tests of this file and ended with them.
class SecondProcess : public ::testing::Test {
protected:
    // Any early return leaves child_.processId at 0, which SetUp turns into a failure of each test
    // of the suite.
    static void SetUpTestSuite() {
        // The process id in the event names keeps test runs going on at the same time from
        // signalling each other's children.
        const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
        const std::wstring readyName = L"Local\\VnInputChildReady-" + tag;
        const std::wstring quitName = L"Local\\VnInputChildQuit-" + tag;
        // Manual-reset events stay signalled, so it does not matter whether the other side is
        // already waiting when one is set.
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        quit_ = ::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str());
        DWORD processId = 0;
        process_ = testing::StartSelfAsChild(L"InputWindowChild.ShowsWindowsUntilTold",
                                             {{kReadyVariable, readyName}, {kQuitVariable, quitName}}, &processId);
        if (!process_) return;
        // Waiting on the process too means a child that dies early ends the wait at once instead
        // of after 30 s.
        HANDLE waits[] = {ready_, process_};
        if (::WaitForMultipleObjects(2, waits, FALSE, 30000) != WAIT_OBJECT_0) return;
        child_.processId = processId;
        child_.windows.assign(kChildWindows, nullptr);
        ::EnumWindows(&CollectChildWindows, reinterpret_cast<LPARAM>(&child_));
    }
    // Also runs after a setup that stopped halfway, hence the null checks. The child is asked to
    // quit first and is terminated only if it has not ended within 30 s.
    static void TearDownTestSuite() {
        if (quit_) ::SetEvent(quit_);
        if (process_) {
            if (::WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 9);
            ::CloseHandle(process_);
        }
        if (ready_) ::CloseHandle(ready_);
        if (quit_) ::CloseHandle(quit_);
        process_ = ready_ = quit_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(child_.processId, 0u) << "the second process did not show its windows";
        for (HWND window : child_.windows) ASSERT_NE(window, nullptr);
    }
    // Takes the number in the title, counted from 1: Window(1) is windows[0].
    static HWND Window(int n) { return child_.windows[n - 1]; }
    static DWORD ChildProcessId() { return child_.processId; }

private:
    // Static because the suite's setup and teardown are static and each test runs in its own
    // fixture object.
    static inline HANDLE ready_ = nullptr;
    static inline HANDLE quit_ = nullptr;
    static inline HANDLE process_ = nullptr;
    static inline ChildWindows child_;
};

// The child is this same executable, so its windows are expected to report this name too. Without
// a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path.
std::u16string OwnExecutableName() {
    wchar_t exe[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    const std::wstring_view path(exe, length);
    return base::ToUtf16(path.substr(path.find_last_of(L"\\/") + 1));
}

TEST_F(SecondProcess, IdentityOfAWindowOfAnotherProcess) {
    const WindowIdentity identity = GetWindowIdentity(Window(1));
    EXPECT_EQ(identity.title, u"Child Window 1");
    EXPECT_EQ(identity.className, u"VnInputTestChild");
    EXPECT_EQ(identity.executableName, OwnExecutableName());
    // A top-level window is its own root, so both lookups must agree.
    EXPECT_EQ(GetRootWindowIdentity(Window(1)), identity);
    EXPECT_EQ(GetWindowIdentity(nullptr), WindowIdentity{});
}

// The groups overlap on purpose. Window 2 fits both 'second-window' and 'test-windows', and the
// earlier entry is expected to win, so the catch-all for the child's windows has to stay last. The
// pattern needs a digit after the 1: "Child Window 12" matches and "Child Window 1" does not.
constexpr char kConfig[] = R"(
[[application_groups]]
id = 'global'
name = 'Global'
is_global = true

[[application_groups]]
id = 'second-window'
name = 'Second window'
qualifiers = [{ kind = 'window_title', match_type = 'exact', value = 'CHILD WINDOW 2' }]

[[application_groups]]
id = 'case-sensitive-title'
qualifiers = [{ kind = 'window_title', match_type = 'exact', value = 'CHILD WINDOW 3', case_sensitive = true }]

[[application_groups]]
id = 'regex-title'
qualifiers = [{ kind = 'window_title', match_type = 'regex', value = 'window\s+1\d$' }]

[[application_groups]]
id = 'test-windows'
qualifier_match_mode = 'all'
qualifiers = [
  { kind = 'executable_name', match_type = 'wildcard', value = 'VN_TESTS_*.EXE' },
  { kind = 'window_class_name', match_type = 'exact', value = 'vninputtestchild' },
  { kind = 'executable_path', match_type = 'ends_with', value = '\vn_tests_input.exe' },
]
)";

TEST_F(SecondProcess, WindowsResolveToTheGroupsOfARealConfiguration) {
    auto settings = std::make_shared<config::Settings>();
    const config::ConfigLoadResult loaded = config::ParseConfigText(kConfig, *settings, u"config.toml");
    ASSERT_EQ(settings->application_groups.size(), 5u);
    auto index = ApplicationGroupIndex::Build(settings, nullptr, settings->general.cache_window_executables);
    auto groupOf = [&](int n) {
        const config::ApplicationGroup* group = index->FindGroup(Window(n));
        return group ? group->id : std::string("(none)");
    };
    EXPECT_EQ(groupOf(2), "second-window");
    // The case-sensitive 'CHILD WINDOW 3' does not match "Child Window 3", so the lookup falls
    // through to the last group.
    EXPECT_EQ(groupOf(3), "test-windows");
    EXPECT_EQ(groupOf(12), "regex-title");
    EXPECT_EQ(groupOf(1), "test-windows");
    // A null window gets no group at all, not even the global one.
    EXPECT_EQ(index->FindGroup(nullptr), nullptr);
    bool drawButtons = false;
    EXPECT_EQ(index->FindGestureGroup(Window(1), true, 0, drawButtons)->id, "test-windows");
    EXPECT_EQ(index->CheckExclusion(Window(1), std::vector<std::u16string>{FoldCaseInvariant(OwnExecutableName())}),
              WindowExclusion::ExcludedExecutable);
}

TEST_F(SecondProcess, TheImageCacheEvictsTheLeastRecentlyUsedAndNeverWaits) {
    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup tests;
    tests.id = "tests";
    // Matching by executable name makes each lookup depend on the owning process's image, which is
    // what the cache holds.
    tests.qualifiers = {{config::QualifierKind::ExecutableName, config::MatchType::Exact, base::Utf16ToUtf8(OwnExecutableName()), false}};
    settings->application_groups = {tests};
    auto index = ApplicationGroupIndex::Build(settings, nullptr, true);
    ASSERT_NE(index->Cache(), nullptr);
    auto key = [](int n) { return ProcessImageKey{Window(n), ChildProcessId(), 0}; };
    // Looked up in order, so window 1 is the least recently used once 32 entries are in.
    for (int n = 1; n <= 32; ++n) ASSERT_NE(index->FindGroup(Window(n)), nullptr);
    // Holds must not count as a use: if it did, this check would refresh window 1 and the next
    // lookup would evict window 2 instead.
    EXPECT_TRUE(index->Cache()->Holds(key(1)));
    ASSERT_NE(index->FindGroup(Window(33)), nullptr);  // the 33rd window takes window 1's entry
    EXPECT_FALSE(index->Cache()->Holds(key(1)));
    EXPECT_TRUE(index->Cache()->Holds(key(2)));
    EXPECT_TRUE(index->Cache()->Holds(key(33)));

    const config::ApplicationGroup* whileHeld = nullptr;
    {
        auto held = index->Cache()->HoldLockForTest();
        // The lookup runs on a second thread while this one keeps the lock until after the join. A
        // lookup that waited for the lock would therefore hang the test here.
        std::thread other([&] { whileHeld = index->FindGroup(Window(34)); });
        other.join();
    }
    ASSERT_NE(whileHeld, nullptr);
    EXPECT_EQ(whileHeld->id, "tests");
    EXPECT_FALSE(index->Cache()->Holds(key(34)));  // answered from the process, not stored
}

// A window of this process whose thread does not answer: the title comes back empty after the 50 ms
// time-out instead of blocking the lookup.
TEST(WindowFactsWin32, TheTitleOfABlockedThreadsWindowIsEmptyAfterTheTimeOut) {
    testing::Gate created;
    testing::Gate release;
    HWND window = nullptr;
    std::thread owner([&] {
        // Created on the owner thread because a window's messages are handled by the thread that
        // made it, and DestroyWindow must be called there as well.
        window = ::CreateWindowExW(0, L"STATIC", L"Busy Thread Window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        created.Open();
        release.Wait();  // blocked: no messages are answered
        ::DestroyWindow(window);
    });
    // Waiting for the gate makes sure the handle has been written before this thread reads it.
    created.Wait();
    ASSERT_NE(window, nullptr);
    char16_t buffer[WindowFacts::kTitleUnits];
    const auto start = std::chrono::steady_clock::now();
    const std::size_t length = PlatformWindowFactsProvider().ReadTitle(window, buffer);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Opened before the join, which would otherwise wait forever for a thread still held at the
    // gate.
    release.Open();
    owner.join();
    EXPECT_EQ(length, 0u);
    // The lower bound sits a little under the 50 ms time-out to allow for timer granularity; the
    // upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(40));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST(WindowFactsWin32, ThisThreadsWindowsAndFullScreen) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    // A frameless popup of exactly the primary screen's size, so its rectangle equals the
    // monitor's.
    HWND full = ::CreateWindowExW(0, L"STATIC", L"Full", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    HWND small = ::CreateWindowExW(0, L"STATIC", L"Small", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(small, nullptr);
    const IWindowFactsProvider& provider = PlatformWindowFactsProvider();
    char16_t buffer[WindowFacts::kTitleUnits];
    EXPECT_EQ(std::u16string_view(buffer, provider.ReadTitle(small, buffer)), u"Small");
    // The class name comes back as it was registered, "Static", not in the spelling passed to
    // CreateWindowExW.
    EXPECT_EQ(std::u16string_view(buffer, provider.ReadClassName(small, buffer)), u"Static");
    EXPECT_TRUE(IsFullScreen(provider, full));
    EXPECT_FALSE(IsFullScreen(provider, small));
    EXPECT_EQ(provider.Owner(small).processId, ::GetCurrentProcessId());
    ::DestroyWindow(full);
    ::DestroyWindow(small);
    EXPECT_FALSE(IsFullScreen(provider, small));  // gone: no rectangle
    EXPECT_EQ(provider.Owner(small).processId, 0u);
}

TEST(FoldCaseInvariant, UsesTheInvariantLocale) {
    // Folding must cover accented letters as well as ASCII: U+00C9 becomes U+00E9.
    EXPECT_EQ(FoldCaseInvariant(u"\u00C9T\u00C9 NotePad.EXE"), u"\u00E9t\u00E9 notepad.exe");
    EXPECT_EQ(FoldCaseInvariant(u"I"), u"i");  // no Turkish dotless i, whatever the user's locale
}

}  // namespace
}  // namespace vn::input
