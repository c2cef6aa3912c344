// The foreground watcher under the real system: its WinEvent hooks receive focus events (raised by the
// system for focus changes in other processes, and here with NotifyWinEvent, which arrives with any
// object and child ids), and a window of a group that steps aside suspends the program while in front.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "App/Win32/ForegroundPlatformWin32.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Harness/ProgramHarness.h"
#include "Input/ApplicationGroupIndex.h"
#include "Settings/Settings.h"
#include "Support/Win32/MessagePump.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

struct RecordingShell final : IForegroundShell {
    std::uint8_t state = 0;
    std::vector<std::u16string> suspensions;
    int resumes = 0;
    std::uint8_t EnabledState() override { return state; }
    void SuspendForGroup(std::u16string_view name) override {
        state = 2;
        suspensions.emplace_back(name);
    }
    void ResumeFromSuspension() override {
        state = 0;
        ++resumes;
    }
    void SetNoGlobalActionsNotice(bool, std::u16string_view) override {}
};

HWND MakeWindow(const wchar_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VnForegroundWatcherTest";
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, wc.hInstance, nullptr);
}

TEST(ForegroundWatcherWin32Test, FocusEventsDriveTheWatcherAndAGroupThatStepsAsideSuspends) {
    testing::DesktopLock desktop;
    HWND stepAside = MakeWindow(L"vn step aside");
    HWND other = MakeWindow(L"vn other window");
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, stepAside, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(stepAside && other && edit);
    ::SetForegroundWindow(other);
    testing::PumpFor(100ms);

    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup group;
    group.id = "aside";
    group.name = "Aside";
    group.auto_disable_while_focused = true;
    config::Qualifier title;
    title.kind = config::QualifierKind::WindowTitle;
    title.match_type = config::MatchType::Exact;
    title.value = "vn step aside";
    group.qualifiers = {title};
    settings->application_groups = {group};
    std::shared_ptr<const input::ApplicationGroupIndex> index = input::ApplicationGroupIndex::Build(settings, nullptr, false);

    std::vector<std::pair<UINT_PTR, bool>> timers;
    int resets = 0;
    ForegroundPlatformWin32 platform([&](UINT_PTR id, UINT, bool start) { timers.push_back({id, start}); },
                                     [] { return false; }, [&] { ++resets; });
    RecordingShell shell;
    ForegroundWatcher watcher(platform, shell, [&] { return index; });
    platform.SetWatcher(&watcher);
    std::vector<WindowHandle> told;
    watcher.AddListener([&](WindowHandle window) { told.push_back(window); });
    watcher.Start(true);
    EXPECT_EQ(watcher.LastForegroundWindow(), other);
    EXPECT_EQ(timers, (std::vector<std::pair<UINT_PTR, bool>>{{7, true}}));

    ::SetForegroundWindow(stepAside);
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, stepAside, OBJID_CLIENT, CHILDID_SELF);
    EXPECT_TRUE(testing::PumpUntil([&] { return shell.state == 2; }, 5s));
    EXPECT_EQ(shell.suspensions, std::vector<std::u16string>{u"Aside"});
    EXPECT_EQ(PublishedLastFocusWindow(), stepAside);
    // The builtins that send to the focused window read the same one.
    EXPECT_EQ(scripting::CurrentInputPlatform().LastFocusWindow(),
              static_cast<scripting::WindowHandle>(reinterpret_cast<std::uintptr_t>(stepAside)));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), stepAside);

    // Focus inside the one window (other child ids): the typed text may reset, the group is not re-applied.
    const std::size_t toldBefore = told.size();
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, stepAside, OBJID_CLIENT, 3);
    testing::PumpFor(200ms);
    EXPECT_EQ(told.size(), toldBefore);
    EXPECT_EQ(shell.suspensions.size(), 1u);

    ::SetForegroundWindow(other);
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, other, OBJID_CLIENT, CHILDID_SELF);
    EXPECT_TRUE(testing::PumpUntil([&] { return shell.state == 0; }, 5s));
    EXPECT_EQ(shell.resumes, 1);
    EXPECT_GE(resets, 2);

    watcher.Stop();
    EXPECT_EQ(timers.back(), (std::pair<UINT_PTR, bool>{7, false}));
    ::SetForegroundWindow(stepAside);
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, stepAside, OBJID_CLIENT, CHILDID_SELF);
    testing::PumpFor(200ms);
    EXPECT_EQ(shell.state, 0);  // stopped: the hooks are out
    ::DestroyWindow(stepAside);
    ::DestroyWindow(other);
}

}  // namespace
}  // namespace vn::app
