/*
 * Checks how a window is matched to an application group, what the gesture and exclusion lookups
 * answer, and how executable paths are cached. Except for the cache case, the cases start from one
 * fake desktop, build an index from a list of groups and ask it about windows by handle. The index
 * reads the fake facts at lookup time, so a case may change a window after building and get
 * another answer. A regex found too complex takes two steps: the lookup calls the callback given
 * to Build, and a separate call prints the message.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/CaseFoldInvariant.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"

namespace vn::input {
namespace {

using config::MatchType;
using config::QualifierKind;
using namespace fakes;

class CapturingPrinter final : public base::IDiagnosticPrinter {
public:
    // Copies the text, because a string view owns nothing and the lines are compared after the
    // print call has returned.
    void Print(int stream, std::u16string_view line) override { lines.emplace_back(stream, std::u16string(line)); }
    std::vector<std::pair<int, std::u16string>> lines;
};

// Window 1: notepad, window 2: an editor, window 3: a hosted app in a frame of the frame host.
FakeWindowFacts Desktop() {
    FakeWindowFacts facts;
    facts.images[10] = u"C:\\Windows\\System32\\notepad.exe";
    facts.images[20] = u"D:\\Tools\\Editor.exe";
    facts.images[30] = u"C:\\Windows\\System32\\ApplicationFrameHost.exe";
    facts.images[31] = u"C:\\Program Files\\WindowsApps\\Calculator.exe";
    facts.windows[FakeHandle(1)] = {u"*Untitled - Notepad", u"Notepad", 10};
    facts.windows[FakeHandle(2)] = {u"main.cpp - Editor", u"EditorFrame", 20};
    // The frame belongs to process 30 and points to window 4, which belongs to process 31. That
    // link is what gives window 3 two executable paths to match.
    facts.windows[FakeHandle(3)] = {u"Calculator", u"ApplicationFrameWindow", 30, ScreenRect{0, 0, 400, 600}, nullptr,
                                    FakeHandle(4)};
    facts.windows[FakeHandle(4)] = {u"", u"Windows.UI.Core.CoreWindow", 31, std::nullopt, FakeHandle(3)};
    // Points back to window 1, so a lookup on this button can reach the title and class of its
    // root.
    facts.windows[FakeHandle(5)] = {u"child", u"Button", 10, std::nullopt, FakeHandle(1)};
    return facts;
}

// Turns a null result into text, so that a failed comparison prints names and a lookup without a
// group can stand in a table row.
std::string NameOf(const config::ApplicationGroup* group) { return group ? group->id : "(none)"; }

TEST(ApplicationGroupIndex, FindGroupOrderAndQualifierModes) {
    FakeWindowFacts facts = Desktop();
    // A group without qualifiers must match nothing in either mode. "All of none" would otherwise
    // hold for every window, and this group, listed first, would hide the notepad group in the
    // first row.
    config::ApplicationGroup empty = Group("empty");
    config::ApplicationGroup emptyAny = Group("empty-any");
    emptyAny.qualifier_match_mode = config::QualifierMatchMode::Any;
    config::ApplicationGroup notepad = Group("notepad", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "NOTEPAD.EXE")});
    // The last argument asks for exact case: "NOTEPAD.EXE" then differs from the file name
    // notepad.exe, which the group above still matches.
    config::ApplicationGroup notepadCase =
        Group("notepad-case", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "NOTEPAD.EXE", true)});
    // For window 2 the class matches once case is ignored, but the title "main.cpp - Editor" does
    // not end in "- nothing". One qualifier of two holds, which fails "all" and satisfies "any".
    config::ApplicationGroup editorAll = Group("editor-all", {Qualify(QualifierKind::WindowClassName, MatchType::Exact, "editorframe"),
                                                              Qualify(QualifierKind::WindowTitle, MatchType::EndsWith, "- nothing")});
    config::ApplicationGroup editorAny = editorAll;
    editorAny.id = "editor-any";
    editorAny.qualifier_match_mode = config::QualifierMatchMode::Any;
    config::ApplicationGroup ignoredTitle = Group("ignored-title", {Qualify(QualifierKind::WindowTitle, MatchType::Wildcard, "*notepad")});
    ignoredTitle.is_ignored = true;
    // The title of window 1 contains an "e", so this group would win its row by coming first if
    // being disabled did not take it out.
    config::ApplicationGroup disabled = Group("disabled", {Qualify(QualifierKind::WindowTitle, MatchType::Contains, "e")});
    disabled.enabled = false;
    config::ApplicationGroup frameHost =
        Group("frame-host", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "applicationframehost.exe")});
    // Only the path of process 31 contains this folder; the frame host's own path lies under
    // System32.
    config::ApplicationGroup calculator = Group("calc", {Qualify(QualifierKind::ExecutablePath, MatchType::Contains, "\\windowsapps\\")});

    const struct {
        std::vector<config::ApplicationGroup> groups;
        std::uintptr_t window;
        std::string expected;
    } kRows[] = {
        {{empty, emptyAny, notepad}, 1, "notepad"},
        {{notepadCase}, 1, "(none)"},
        {{notepad, ignoredTitle}, 1, "ignored-title"},  // an ignored group wins even when later
        {{notepad, notepadCase}, 1, "notepad"},
        {{editorAll, editorAny}, 2, "editor-any"},     // "all" needs every qualifier
        {{disabled, notepad}, 1, "notepad"},
        {{notepad}, 5, "notepad"},                     // a child window is looked up by its root
        {{calculator, frameHost}, 3, "calc"},          // the hosted app's image is the primary path
        {{frameHost, calculator}, 3, "frame-host"},    // the frame host's through the secondary path
        {{notepad}, 99, "(none)"},                     // a window that is gone
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.expected + " for window " + std::to_string(row.window));
        // Each row gets an index of its own, since the order of the groups is part of what is
        // tested.
        auto index = ApplicationGroupIndex::Build(Snapshot(row.groups), nullptr, true, facts);
        EXPECT_EQ(NameOf(index->FindGroup(FakeHandle(row.window))), row.expected);
    }
}

// Both groups match window 1 and the game group comes first, so the answer shows whether its
// full-screen condition held. The index is built once and only the rectangle changes, which proves
// that the condition is evaluated at each lookup.
TEST(ApplicationGroupIndex, IgnoreOnlyWhenFullScreen) {
    FakeWindowFacts facts = Desktop();
    config::ApplicationGroup game = Group("game", {Qualify(QualifierKind::WindowClassName, MatchType::Exact, "notepad")});
    game.is_ignored = true;
    game.ignore_only_when_fullscreen = true;
    config::ApplicationGroup notepad = Group("notepad", {Qualify(QualifierKind::ExecutableName, MatchType::Contains, "notepad")});
    auto index = ApplicationGroupIndex::Build(Snapshot({game, notepad}), nullptr, true, facts);

    facts.windows[FakeHandle(1)].rect = ScreenRect{0, 0, 1920, 1040};  // maximised: the work area
    EXPECT_EQ(NameOf(index->FindGroup(FakeHandle(1))), "notepad");
    facts.windows[FakeHandle(1)].rect = FakeWindowFacts::kMonitor;  // borderless full screen
    EXPECT_EQ(NameOf(index->FindGroup(FakeHandle(1))), "game");
    facts.windows[FakeHandle(1)].rect = std::nullopt;  // unreadable: not full screen
    EXPECT_EQ(NameOf(index->FindGroup(FakeHandle(1))), "notepad");
}

// The draw-buttons flag comes from the window's own group even when the gestures come from the
// global one: in the second row the answer is "global", yet the flag is notepad's false and not
// the global group's true.
TEST(ApplicationGroupIndex, FindGestureGroupBubblesAndKeepsTheDrawButtonsFlag) {
    FakeWindowFacts facts = Desktop();
    config::ApplicationGroup global = GlobalGroup();
    global.mouse_buttons_draw = true;
    config::ApplicationGroup notepad = Group("notepad", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "notepad.exe")});
    notepad.mouse_buttons_draw = false;
    config::ApplicationGroup ignored = Group("ignored", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "editor.exe")});
    ignored.is_ignored = true;

    const struct {
        const char* name;
        bool gesturesEnabled;
        bool bubble;
        bool allowBubbling;
        std::uintptr_t window;
        std::string expected;
        bool drawButtons;
    } kRows[] = {
        {"own group answers", true, true, true, 1, "notepad", false},
        {"disabled gestures bubble", false, true, true, 1, "global", false},
        {"no bubbling wanted by the group", false, false, true, 1, "(none)", false},
        {"bubbling turned off", false, true, false, 1, "(none)", false},
        {"an ignored group gives none", true, true, true, 2, "(none)", true},
        {"no group: the global group", true, true, true, 3, "global", true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        config::ApplicationGroup own = notepad;
        own.gestures_enabled = row.gesturesEnabled;
        own.bubble_up_to_global = row.bubble;
        // The global group stands first in the list and still does not take window 1 from its own
        // group: it serves as the fallback, whatever its position.
        auto index = ApplicationGroupIndex::Build(Snapshot({global, own, ignored}), nullptr, true, facts);
        // Starts as false, so the true expected in the last two rows can only have been written by
        // the call.
        bool drawButtons = false;
        EXPECT_EQ(NameOf(index->FindGestureGroup(FakeHandle(row.window), row.allowBubbling, 0, drawButtons)), row.expected);
        EXPECT_EQ(drawButtons, row.drawButtons);
    }
}

TEST(ApplicationGroupIndex, ProfileGates) {
    FakeWindowFacts facts = Desktop();
    auto settings = std::make_shared<config::Settings>();
    // A profile's bit follows from its position in this list: "work" at 0 gives 1 << 0 = 1, "play"
    // at 1 gives 1 << 1 = 2.
    settings->gesture_profiles = {{"work", "Work"}, {"play", "Play"}};
    config::ApplicationGroup work = Group("work", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "notepad.exe")});
    work.profile_ids = {"work"};
    config::ApplicationGroup ghost = Group("ghost", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "editor.exe")});
    ghost.profile_ids = {"no-such-profile"};
    settings->application_groups = {work, ghost};
    auto index = ApplicationGroupIndex::Build(settings, nullptr, true, facts);
    const std::uint64_t workBit = index->ProfileBit("work");
    const std::uint64_t playBit = index->ProfileBit("play");
    EXPECT_EQ(workBit, 1u);
    EXPECT_EQ(playBit, 2u);
    // FindGroup takes no profile, so it returns a group whether or not the group applies in the
    // current one; AppliesInProfile is the separate gate. The group passed to it is the one the
    // index returned, not the local it was built from.
    const config::ApplicationGroup& compiledWork = *index->FindGroup(FakeHandle(1));
    EXPECT_TRUE(index->AppliesInProfile(compiledWork, workBit));
    EXPECT_FALSE(index->AppliesInProfile(compiledWork, playBit));
    const config::ApplicationGroup& compiledGhost = *index->FindGroup(FakeHandle(2));
    EXPECT_FALSE(index->AppliesInProfile(compiledGhost, workBit));  // names no existing profile: never applies
    EXPECT_FALSE(index->AppliesInProfile(compiledGhost, playBit));
    bool drawButtons = true;
    // The window's group is limited to "work" and these settings hold no global group, so nothing
    // is left to answer in "play".
    EXPECT_EQ(NameOf(index->FindGestureGroup(FakeHandle(1), true, playBit, drawButtons)), "(none)");
}

TEST(ApplicationGroupIndex, CheckExclusion) {
    FakeWindowFacts facts = Desktop();
    config::ApplicationGroup ignored = Group("ignored", {Qualify(QualifierKind::ExecutableName, MatchType::Exact, "editor.exe")});
    ignored.is_ignored = true;
    auto index = ApplicationGroupIndex::Build(Snapshot({ignored}), nullptr, true, facts);
    // The names are folded before they are passed in, so NOTEPAD.exe matches the notepad.exe of
    // process 10.
    const std::vector<std::u16string> excluded{FoldCaseInvariant(u"NOTEPAD.exe"), FoldCaseInvariant(u"ApplicationFrameHost.EXE")};
    EXPECT_EQ(index->CheckExclusion(FakeHandle(2), excluded), WindowExclusion::IgnoredGroup);
    EXPECT_EQ(index->CheckExclusion(FakeHandle(1), excluded), WindowExclusion::ExcludedExecutable);
    EXPECT_EQ(index->CheckExclusion(FakeHandle(3), excluded), WindowExclusion::ExcludedExecutable);  // secondary path
    EXPECT_EQ(index->CheckExclusion(FakeHandle(1), {}), WindowExclusion::None);

    // No other group matches window 1 here, so it falls to the global group and takes over its
    // ignored state, even with an empty exclusion list.
    config::ApplicationGroup global = GlobalGroup();
    global.is_ignored = true;
    auto ignoringAll = ApplicationGroupIndex::Build(Snapshot({global}), nullptr, true, facts);
    EXPECT_EQ(ignoringAll->CheckExclusion(FakeHandle(1), {}), WindowExclusion::IgnoredGroup);
}

TEST(ApplicationGroupIndex, ATooComplexRegexIsReportedOnceNotOncePerWindow) {
    FakeWindowFacts facts = Desktop();
    // The "!" keeps the run of a's from reaching the end, so the pattern fails only after trying
    // the ways to split the run between the two repeats. Three a's split in 4 ways (3, 2+1, 1+2,
    // 1+1+1) and each further one doubles that, which makes 1000 impossible to finish.
    const std::u16string longTitle = std::u16string(1000, u'a') + u"!";
    for (std::uintptr_t n = 40; n < 45; ++n) facts.windows[FakeHandle(n)] = {longTitle, u"Long", 10};
    config::ApplicationGroup nested = Group("", {Qualify(QualifierKind::WindowTitle, MatchType::Regex, "(a+)+$")});
    nested.id = "nested";
    // With an empty name the message has to identify the group by its id.
    nested.name = "";
    int requests = 0;
    // The callback counts by reference, so the counter is declared before the index that may call
    // it.
    auto index = ApplicationGroupIndex::Build(Snapshot({nested}), [&] { ++requests; }, true, facts);
    for (std::uintptr_t n = 40; n < 45; ++n) EXPECT_EQ(index->FindGroup(FakeHandle(n)), nullptr);
    EXPECT_EQ(requests, 1);

    CapturingPrinter printer;
    base::ScopedDiagnosticPrinter scope(printer);
    // The lookups were made before the printer was installed, and the line still arrives: they
    // only request a report, and this call prints it. The second call finds nothing new to print.
    ReportTooComplexRegexes(*index);
    ReportTooComplexRegexes(*index);
    // Stops the case here if the count is wrong, as the checks below index the first line.
    ASSERT_EQ(printer.lines.size(), 1u);
    EXPECT_EQ(printer.lines[0].first, base::kSystemStream);
    EXPECT_EQ(printer.lines[0].second,
              u"Vantrel: the regex \"(a+)+$\" in application group \"nested\" was too complex to finish against a "
              u"window's text and was treated as not matching. Patterns with nested repeats such as (a+)+ cause this.");

    // A new index (a reloaded configuration) reports again.
    auto reloaded = ApplicationGroupIndex::Build(Snapshot({nested}), [&] { ++requests; }, true, facts);
    EXPECT_EQ(reloaded->FindGroup(FakeHandle(40)), nullptr);
    EXPECT_EQ(requests, 2);
}

TEST(ProcessImageCache, TheThirtyThirdWindowEvictsTheLeastRecentlyUsed) {
    FakeWindowFacts facts;
    // Gives each process a different path, from 1 with 'A' to 33 with 'a', so an answer taken from
    // the wrong entry would show.
    for (std::uint32_t pid = 1; pid <= 40; ++pid) facts.images[pid] = u"C:\\app" + std::u16string(1, char16_t(u'@' + pid)) + u".exe";
    ProcessImageCache cache;
    char16_t buffer[ProcessImageCache::kMaxPathUnits];
    auto resolve = [&](std::uint32_t pid) {
        // Resolve writes into the shared buffer and returns the length; the copy keeps the result
        // when the next call overwrites the buffer.
        return std::u16string(buffer, cache.Resolve({FakeHandle(pid), pid, 0}, pid, facts, buffer));
    };
    // Fills the cache to its 32 entries, each a miss that costs one query.
    for (std::uint32_t pid = 1; pid <= 32; ++pid) resolve(pid);
    EXPECT_EQ(facts.imageQueries, 32);
    EXPECT_EQ(resolve(1), facts.images[1]);  // a hit: window 1 is now the most recent
    EXPECT_EQ(facts.imageQueries, 32);
    resolve(33);  // evicts window 2, the least recently used
    EXPECT_FALSE(cache.Holds({FakeHandle(2), 2, 0}));
    EXPECT_TRUE(cache.Holds({FakeHandle(1), 1, 0}));
    EXPECT_TRUE(cache.Holds({FakeHandle(33), 33, 0}));

    // With the lock held elsewhere a lookup still answers, from the process, and stores nothing.
    std::u16string answered;
    {
        // The lookup runs on a second thread while this one holds the lock. A lookup that waited
        // for the lock would never return, and the join would hang. The join also makes it safe to
        // read the answer and reuse the buffer afterwards.
        auto held = cache.HoldLockForTest();
        std::thread other([&] { answered = resolve(34); });
        other.join();
    }
    EXPECT_EQ(answered, facts.images[34]);
    EXPECT_FALSE(cache.Holds({FakeHandle(34), 34, 0}));
}

}  // namespace
}  // namespace vn::input
