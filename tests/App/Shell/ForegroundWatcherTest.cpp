/*
 * Runs a real ForegroundWatcher against a scripted platform and a scripted shell, with window
 * events passed in by hand instead of coming from system hooks. Each test first sets what the
 * platform will answer, then calls the watcher, then reads what reached the listener, the shell
 * and the platform counters. The order matters, because the watcher compares an event with the
 * foreground window the platform reports at that moment. The fixture supplies a group index in
 * which only window 1 matches a group of its own, so moving between windows 1 and 2 turns
 * suspension on and off.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "App/Shell/ForegroundWatcher.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"

namespace vn::app {
namespace {

using input::fakes::FakeHandle;

// The object id sent with the focus events; the foreground and cloak events in these tests send 0
// instead.
constexpr std::int32_t kClient = -4;

// A window without an entry gets a neutral answer: it is its own root, its thread reports no
// focus, and it is neither cloaked nor full-screen. A test therefore scripts only the windows that
// should differ.
struct FakePlatform final : IForegroundPlatform {
    WindowHandle foreground = nullptr;
    std::map<WindowHandle, WindowHandle> roots;
    std::map<WindowHandle, WindowHandle> threadFocus;
    std::set<WindowHandle> cloaked;
    std::set<WindowHandle> fullScreen;
    std::map<WindowHandle, std::uint32_t> levels;
    std::map<WindowHandle, std::u16string> executables;
    // Equal to the level CheckForegroundElevation gives for a window without an entry, so an
    // unscripted window does not rank above the program itself.
    std::uint32_t ownLevel = 0x2000;
    bool uiAccess = false;
    // Each flag holds the latest start or stop, so a test can tell whether a hook or timer is
    // still on.
    bool hooks = false, pollTimer = false, retryTimer = false;
    int retryStarts = 0, desktopSwitches = 0, resets = 0, elevationChecks = 0;
    std::vector<std::u16string> lines;

    WindowHandle ForegroundWindow() override { return foreground; }
    WindowHandle RootWindow(WindowHandle w) override { return roots.count(w) ? roots[w] : w; }
    // A null answer stands for "focus unknown". Focus events of a window without an entry still
    // count, and the stale-event test adds an entry to have one dropped.
    WindowHandle ThreadFocusWindow(WindowHandle w) override { return threadFocus.count(w) ? threadFocus[w] : nullptr; }
    std::optional<bool> IsCloaked(WindowHandle w) override { return cloaked.count(w) != 0; }
    std::uint32_t CheckForegroundElevation() override {
        ++elevationChecks;
        // Looks up the current foreground, not the window of the event, so a test has to set
        // foreground before it sends the event.
        return levels.count(foreground) ? levels[foreground] : 0x2000;
    }
    std::uint32_t OwnIntegrityLevel() override { return ownLevel; }
    bool HasUiAccess() override { return uiAccess; }
    std::u16string ExecutableName(WindowHandle w) override { return executables[w]; }
    bool IsFullScreen(WindowHandle w) override { return fullScreen.count(w) != 0; }
    void InstallHooks() override { hooks = true; }
    void RemoveHooks() override { hooks = false; }
    void StartPollTimer() override { pollTimer = true; }
    void StopPollTimer() override { pollTimer = false; }
    void StartRetryTimer() override { retryTimer = true, ++retryStarts; }
    void StopRetryTimer() override { retryTimer = false; }
    void OnDesktopSwitch() override { ++desktopSwitches; }
    void ResetTypedText() override { ++resets; }
    // Stores a copy, so the line can still be read after the caller's view has ended.
    void PrintSystemLine(std::u16string_view line) override { lines.emplace_back(line); }
};

// Follows the same state numbers as the tests: 0 is enabled, 1 is turned off by the user and 2 is
// suspended for a group. Suspending and resuming overwrite the state without looking at the old
// one, so leaving a user's 1 alone is up to the watcher.
struct FakeShell final : IForegroundShell {
    std::uint8_t state = 0;
    std::u16string suspendedFor;
    bool notice = false;
    std::u16string noticeName;
    int suspends = 0, resumes = 0;
    std::uint8_t EnabledState() override { return state; }
    void SuspendForGroup(std::u16string_view name) override {
        state = 2, suspendedFor = name, ++suspends;
    }
    void ResumeFromSuspension() override { state = 0, suspendedFor.clear(), ++resumes; }
    void SetNoGlobalActionsNotice(bool on, std::u16string_view name) override { notice = on, noticeName = name; }
};

// Window 1 is Notepad (a group that steps aside and keeps to itself), 2 an editor (no group), 3 and 4
// two controls of window 2, 5 a full-screen game.
struct WatcherFixture {
    input::fakes::FakeWindowFacts facts;
    FakePlatform platform;
    FakeShell shell;
    std::shared_ptr<const input::ApplicationGroupIndex> index;
    // Declared after the facts, the platform and the shell, so it is destroyed before the doubles
    // it works with.
    std::unique_ptr<ForegroundWatcher> watcher;
    // The windows the listener was given, oldest first. An empty list means that no foreground
    // change was announced.
    std::vector<WindowHandle> told;

    explicit WatcherFixture(bool resetInsideWindow = false) {
        // The last number ties a window to its image path below: window 1 has 10, which leads to
        // notepad.exe and so to the group, while window 2 has 20, which leads to editor.exe and no
        // group.
        facts.windows[FakeHandle(1)] = {u"Untitled - Notepad", u"Notepad", 10};
        facts.windows[FakeHandle(2)] = {u"Editor", u"EditorFrame", 20};
        facts.images[10] = u"C:\\Windows\\notepad.exe";
        facts.images[20] = u"C:\\Tools\\editor.exe";
        auto settings = std::make_shared<config::Settings>();
        config::ApplicationGroup notepad = input::fakes::Group(
            "notepad", {input::fakes::Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "notepad.exe")});
        notepad.name = "Notepad";
        // This is what makes the watcher suspend the shell while window 1 is in front.
        notepad.auto_disable_while_focused = true;
        // With this off, the group does not fall back to the global one, and the shell is expected
        // to show its notice about missing global actions.
        notepad.bubble_up_to_global = false;
        settings->application_groups = {notepad, input::fakes::GlobalGroup()};
        settings->text_expansion.reset_on_focus_inside_window = resetInsideWindow;
        index = input::ApplicationGroupIndex::Build(settings, [] {}, false, facts);
        // Both controls resolve to window 2, so a focus event on either is compared with the
        // foreground through that root.
        platform.roots[FakeHandle(3)] = FakeHandle(2);
        platform.roots[FakeHandle(4)] = FakeHandle(2);
        // This callable and the listener below capture the fixture's address, so a fixture has to
        // stay where it was built and must not be moved.
        watcher = std::make_unique<ForegroundWatcher>(platform, shell, [this] { return index; });
        watcher->AddListener([this](WindowHandle w) { told.push_back(w); });
        watcher->AddListener({});  // an empty callable is not added
    }
    // A child id of 0 means the window itself; another id means an element inside it, which the
    // watcher treats as a different focus.
    void Focus(std::uintptr_t window, std::int32_t child = 0) {
        watcher->OnWinEvent(kEventObjectFocus, FakeHandle(window), kClient, child);
    }
};

// The foreground is set before Start because Start reads it. The group of window 1 takes effect at
// once, yet the listener hears nothing, since no change has happened yet.
TEST(ForegroundWatcherTest, StartAppliesTheForegroundWithoutTellingAndStopUndoesEverything) {
    WatcherFixture f;
    f.platform.foreground = FakeHandle(1);
    f.watcher->Start(true);
    EXPECT_TRUE(f.platform.hooks);
    EXPECT_TRUE(f.platform.pollTimer);
    EXPECT_EQ(f.shell.state, 2);
    EXPECT_EQ(f.shell.suspendedFor, u"Notepad");
    EXPECT_TRUE(f.shell.notice);
    EXPECT_TRUE(f.told.empty());
    f.watcher->Start(true);  // a second start does nothing
    EXPECT_EQ(f.shell.suspends, 1);
    f.watcher->Stop();
    EXPECT_FALSE(f.platform.hooks);
    EXPECT_FALSE(f.platform.pollTimer);
    EXPECT_FALSE(f.watcher->IsActive());
    f.Focus(2);  // stopped: nothing
    EXPECT_TRUE(f.told.empty());
}

TEST(ForegroundWatcherTest, AForegroundEventBeforeTheSwitchLooksAgainLater) {
    WatcherFixture f;
    f.watcher->Start(false);
    f.platform.foreground = FakeHandle(1);
    // The event names window 2 while the platform still reports window 1. The watcher does not
    // pick either one, but starts the retry timer and tells nobody.
    f.watcher->OnWinEvent(kEventSystemForeground, FakeHandle(2), 0, 0);
    EXPECT_TRUE(f.platform.retryTimer);
    EXPECT_TRUE(f.told.empty());
    // Takes the place of the timer tick. The retry goes by the foreground of now, so window 1 is
    // announced and not window 2 from the event.
    f.watcher->RetryForegroundChange();
    EXPECT_FALSE(f.platform.retryTimer);
    EXPECT_EQ(f.told, std::vector<WindowHandle>{FakeHandle(1)});
    // A cloaked window's event changes nothing; the uncloak of the whole foreground window applies it.
    f.platform.foreground = FakeHandle(2);
    // Window 2 is now both the foreground and the event's window, so only the cloak can hold the
    // change back.
    f.platform.cloaked.insert(FakeHandle(2));
    f.watcher->OnWinEvent(kEventSystemForeground, FakeHandle(2), 0, 0);
    EXPECT_EQ(f.told.size(), 1u);
    f.platform.cloaked.clear();
    f.watcher->OnWinEvent(kEventObjectCloaked, FakeHandle(2), 0, 0);
    // Child id 1 is a part of the window, so this uncloak is skipped; the same event with child id
    // 0 is the one that applies window 2.
    f.watcher->OnWinEvent(kEventObjectUncloaked, FakeHandle(2), 0, 1);
    EXPECT_EQ(f.told.size(), 1u);
    f.watcher->OnWinEvent(kEventObjectUncloaked, FakeHandle(2), 0, 0);
    EXPECT_EQ(f.told.back(), FakeHandle(2));
}

// The expected resets over the accepted events are 1, 1, 2 without the setting and 1, 2, 3 with
// it: first focus on window 3, focus on its child 7, then focus on window 4.
TEST(ForegroundWatcherTest, FocusEventsDriveTheForegroundAsWineRaisesThem) {
    for (const bool resetInside : {false, true}) {
        SCOPED_TRACE(resetInside);
        WatcherFixture f(resetInside);
        f.watcher->Start(false);
        f.platform.foreground = FakeHandle(2);
        f.Focus(3);
        EXPECT_EQ(f.told, std::vector<WindowHandle>{FakeHandle(2)});
        EXPECT_EQ(f.platform.resets, 1);
        // The listener was given the root, window 2, but the published focus is the control that
        // received it, window 3.
        EXPECT_EQ(PublishedLastFocusWindow(), FakeHandle(3));
        f.Focus(3);  // the same window and ids: ignored
        EXPECT_EQ(f.platform.resets, 1);
        f.Focus(3, 7);  // focus inside the window: a reset only when asked, and the group is never re-applied
        EXPECT_EQ(f.platform.resets, resetInside ? 2 : 1);
        f.Focus(4);  // another control of the same root: a reset, no foreground change
        EXPECT_EQ(f.platform.resets, resetInside ? 3 : 2);
        EXPECT_EQ(f.told.size(), 1u);
        // A stale event: the window's thread has already moved its focus back to the last window.
        f.platform.threadFocus[FakeHandle(3)] = FakeHandle(4);
        // The last accepted focus is window 4, and the thread of window 3 reports window 4 as
        // well. The event is therefore out of date and must not cause another reset.
        f.Focus(3);
        EXPECT_EQ(f.platform.resets, resetInside ? 3 : 2);
        // A focus event in a window that is not the foreground does not change it.
        f.Focus(1);
        EXPECT_EQ(f.told.size(), 1u);
    }
}

// Calls OnForegroundChanged directly, which skips the comparison with the platform's foreground,
// so the fake's foreground can stay null.
TEST(ForegroundWatcherTest, AGroupThatStepsAsideSuspendsAndResumesButNeverOverridesTheUser) {
    WatcherFixture f;
    f.watcher->Start(false);
    f.watcher->OnForegroundChanged(FakeHandle(1));
    EXPECT_EQ(f.shell.state, 2);
    EXPECT_EQ(f.shell.suspendedFor, u"Notepad");
    EXPECT_TRUE(f.shell.notice);
    EXPECT_EQ(f.shell.noticeName, u"Notepad");
    // Window 2 belongs to no group, so the watcher lifts its own suspension (2 back to 0) and
    // takes the notice down.
    f.watcher->OnForegroundChanged(FakeHandle(2));
    EXPECT_EQ(f.shell.state, 0);
    EXPECT_EQ(f.shell.resumes, 1);
    EXPECT_FALSE(f.shell.notice);
    f.shell.state = 1;  // the user turned the program off
    f.watcher->OnForegroundChanged(FakeHandle(1));
    f.watcher->OnForegroundChanged(FakeHandle(2));
    // Still 1 after window 1 came and went. A suspension would have written 2 and a resume 0, so
    // neither was called, although the listener was told of both windows.
    EXPECT_EQ(f.shell.state, 1);
    EXPECT_EQ(f.shell.suspends, 1);
    EXPECT_EQ(f.told, (std::vector<WindowHandle>{FakeHandle(1), FakeHandle(2), FakeHandle(1), FakeHandle(2)}));
    f.watcher->OnForegroundChanged(FakeHandle(2));  // the same window again: nothing
    EXPECT_EQ(f.told.size(), 4u);
}

TEST(ForegroundWatcherTest, AnElevatedProgramIsNamedOncePerExecutable) {
    WatcherFixture f;
    f.watcher->Start(false);
    f.platform.levels[FakeHandle(1)] = 0x3000;
    f.platform.executables[FakeHandle(1)] = u"Notepad.exe";
    // Differs from the name of window 1 only in case, and is expected to count as the same
    // program.
    f.platform.executables[FakeHandle(2)] = u"NOTEPAD.EXE";
    f.platform.levels[FakeHandle(2)] = 0x3000;
    // Three foreground changes between two windows give one line: window 1 is named, window 2 has
    // the same executable name, and window 1 has been named before.
    for (const std::uintptr_t window : {1, 2, 1}) {
        f.platform.foreground = FakeHandle(window);
        f.watcher->OnWinEvent(kEventSystemForeground, FakeHandle(window), 0, 0);
    }
    ASSERT_EQ(f.platform.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the line
    // begins and leaves the rest open.
    EXPECT_EQ(f.platform.lines[0].rfind(u"Notepad.exe is running as administrator.", 0), 0u);
    // With UI access, or at our own level, nothing is said.
    f.watcher->WarnElevatedForeground(FakeHandle(2), 0x2000);
    // A name not yet warned about, so that the once-per-executable rule cannot be what keeps the
    // next call silent; only UI access is left to do so.
    f.platform.executables[FakeHandle(2)] = u"other.exe";
    f.platform.uiAccess = true;
    f.watcher->WarnElevatedForeground(FakeHandle(2), 0x3000);
    EXPECT_EQ(f.platform.lines.size(), 1u);
}

TEST(ForegroundWatcherTest, DesktopSwitchAndFullScreenPolling) {
    WatcherFixture f;
    f.platform.foreground = FakeHandle(2);
    f.watcher->Start(true);
    // A desktop switch comes without a window, so the watcher has to hand it to the platform
    // before it looks at the handle.
    f.watcher->OnWinEvent(kEventSystemDesktopSwitch, nullptr, 0, 0);
    EXPECT_EQ(f.platform.desktopSwitches, 1);
    EXPECT_FALSE(f.watcher->FullScreen());
    f.platform.fullScreen.insert(FakeHandle(2));
    // Called by hand in place of the poll timer. FullScreen is read after each poll, once with the
    // foreground window in the set and once with the set empty.
    f.watcher->PollFullScreen();
    EXPECT_TRUE(f.watcher->FullScreen());
    f.platform.fullScreen.clear();
    f.watcher->PollFullScreen();
    EXPECT_FALSE(f.watcher->FullScreen());
}

}  // namespace
}  // namespace vn::app
