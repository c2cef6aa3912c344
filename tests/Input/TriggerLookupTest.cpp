/*
 * Checks which action wins when several triggers fit a gesture, chord, mouse sequence or wheel
 * turn, and when a lookup may go on to the global group. Small builders make the triggers, and
 * IdOf turns a result into text, so a wrong winner shows by name. Gesture rules are run against
 * the plain group and against the index's compiled form, which have to agree. The closing tests
 * cover the copy of the active profile that each thread keeps and renews only when the source's
 * change count moves.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Input/ExclusionZones.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Input/TriggerLookup.h"
#include "Support/ManyThreadEnds.h"

namespace vn::input {
namespace {

using config::TriggerTiming;
using namespace fakes;

// A miss becomes "(none)", so a test can expect one without touching an empty match.
std::string IdOf(const ActionMatch& match) { return match ? match.action->id : "(none)"; }
// Names the group as well, because the fallback tests have to tell whether the action came from
// the window's own group or from the global one.
std::string IdOf(const TriggerHit& hit) { return hit ? hit.group->id + "/" + hit.action->id : "(none)"; }

// The defaults set no condition: no modifiers, either timing, no named button and no cells. A test
// adds only the condition it is about.
config::Trigger Gesture(std::string id, config::ModifierBits modifiers = 0, TriggerTiming timing = TriggerTiming::Either,
                        std::optional<config::ButtonNumber> button = std::nullopt, std::vector<config::RegionCell> cells = {}) {
    config::Trigger trigger = GestureTrigger(std::move(id));
    trigger.gesture_modifiers = modifiers;
    trigger.gesture_timing = timing;
    trigger.gesture_button = button;
    trigger.region_cells = std::move(cells);
    return trigger;
}

TEST(FindGestureAction, TieBreaksAndConditions) {
    config::Action limited = MakeAction("limited", {Gesture("g")});
    limited.profile_ids = {"work"};
    config::Action forAll = MakeAction("for-all", {Gesture("g")});
    config::Action rightButton = MakeAction("right", {Gesture("g", 0, TriggerTiming::Either, config::kButtonRight)});
    config::Action ctrlBefore = MakeAction("ctrl-before", {Gesture("g", config::kModifierCtrl, TriggerTiming::Before)});
    config::Action ctrlAfter = MakeAction("ctrl-after", {Gesture("g", config::kModifierCtrl, TriggerTiming::After)});
    config::Action ctrlEither = MakeAction("ctrl-either", {Gesture("g", config::kModifierCtrl, TriggerTiming::Either)});
    config::Action disabled = MakeAction("disabled", {Gesture("g")});
    disabled.enabled = false;
    config::Action otherProfile = MakeAction("other-profile", {Gesture("g")});
    otherProfile.profile_ids = {"play"};
    config::Action twoProfiles = MakeAction("two-profiles", {Gesture("g")});
    twoProfiles.profile_ids = {"play", "work"};

    // A key holds the gesture, the stroke's button, the modifiers down at the press, those added
    // during the stroke, and the cell. The two modifier fields are what tell Before from After, so
    // Ctrl sits in the fourth place of ctrlDuring and in the third of ctrlAtPress.
    const GestureKey plain{"g", config::kButtonRight, 0, 0, std::nullopt};
    const GestureKey leftPlain{"g", config::kButtonLeft, 0, 0, std::nullopt};
    const GestureKey ctrlDuring{"g", config::kButtonRight, 0, config::kModifierCtrl, std::nullopt};
    const GestureKey ctrlAtPress{"g", config::kButtonRight, config::kModifierCtrl, 0, std::nullopt};
    // A wheel turn counts as a modifier added during the stroke, so a trigger that names no
    // modifiers does not fit it.
    const GestureKey wheelTurned{"g", config::kButtonRight, 0, config::kModifierWheelUp, std::nullopt};
    const GestureKey other{"h", config::kButtonRight, 0, 0, std::nullopt};

    // Each row is looked up with "work" active. Where two actions fit, the rows pair a narrower
    // one with a wider one: one profile against two or none, a named button against no button, a
    // set timing against Either. List order decides only when nothing else does.
    const struct {
        const char* name;
        std::vector<config::Action> actions;
        GestureKey key;
        std::string expected;
    } kRows[] = {
        {"a profile-limited action beats one for all, in either order", {forAll, limited}, plain, "limited"},
        {"the same the other way round", {limited, forAll}, plain, "limited"},
        {"the shorter profile list wins", {twoProfiles, limited}, plain, "limited"},
        {"other profiles do not count", {otherProfile}, plain, "(none)"},
        {"disabled actions do not count", {disabled, forAll}, plain, "for-all"},
        {"a named button wins for its stroke", {forAll, rightButton}, plain, "right"},
        {"a left stroke finds the one without", {rightButton, forAll}, leftPlain, "for-all"},
        {"before needs the modifier at the press", {ctrlBefore}, ctrlDuring, "(none)"},
        {"after takes the modifier added during", {ctrlAfter}, ctrlDuring, "ctrl-after"},
        {"either takes it during", {ctrlEither}, ctrlDuring, "ctrl-either"},
        {"either takes it at the press", {ctrlEither}, ctrlAtPress, "ctrl-either"},
        {"a timed trigger beats either", {ctrlEither, ctrlBefore}, ctrlAtPress, "ctrl-before"},
        {"no modifiers never match a wheel turn", {forAll}, wheelTurned, "(none)"},
        {"the first of equals wins", {forAll, MakeAction("second", {Gesture("g")})}, plain, "for-all"},
        {"another gesture", {forAll}, other, "(none)"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A fresh group for each row, so no action is carried over from the row before.
        config::ApplicationGroup group = Group("g");
        group.actions = row.actions;
        EXPECT_EQ(IdOf(FindGestureAction(group, row.key, "work")), row.expected);
        // The index's gesture table gives the same answer.
        auto index = ApplicationGroupIndex::Build(Snapshot({group}), nullptr, false, NullWindowFactsProvider());
        // The index was built from a snapshot, so the compiled form is asked for by the group in
        // the index's own settings and not by the local one.
        const CompiledApplicationGroup* compiled = index->Compiled(index->Settings().application_groups[0]);
        ASSERT_NE(compiled, nullptr);
        EXPECT_EQ(IdOf(FindGestureAction(*compiled, row.key, "work")), row.expected);
    }
}

TEST(FindGestureAction, RegionCellsCountOnlyWithTheLayout) {
    config::ApplicationGroup group = Group("g");
    group.actions = {MakeAction("anywhere", {Gesture("g")}),
                     MakeAction("top-row", {Gesture("g", 0, TriggerTiming::Either, std::nullopt, {{1, 1}, {1, 2}, {1, 3}})}),
                     MakeAction("corner", {Gesture("g", 0, TriggerTiming::Either, std::nullopt, {{1, 3}})})};
    group.region_layout = {true, 3, 3};
    // A 3 by 3 layout makes cells of 640 by 360 here. x = 1900 lies in the third column and y = 10
    // in the first row, which gives {1, 3}, row first.
    const config::RegionCell topRight = RegionCellAt({1900, 10}, {0, 0, 1920, 1080}, group.region_layout);
    EXPECT_EQ(topRight, (config::RegionCell{1, 3}));
    EXPECT_EQ(IdOf(FindGestureAction(group, {"g", 1, 0, 0, topRight}, "")), "corner");  // fewer cells win
    // Only "top-row" lists this cell. At {1, 3} both it and "corner" fit, and there one cell beats
    // three.
    EXPECT_EQ(IdOf(FindGestureAction(group, {"g", 1, 0, 0, config::RegionCell{1, 1}}, "")), "top-row");
    EXPECT_EQ(IdOf(FindGestureAction(group, {"g", 1, 0, 0, config::RegionCell{3, 3}}, "")), "(none)");  // no cells: never
    auto index = ApplicationGroupIndex::Build(Snapshot({group}), nullptr, false, NullWindowFactsProvider());
    const CompiledApplicationGroup& compiled = *index->Compiled(index->Settings().application_groups[0]);
    EXPECT_EQ(IdOf(FindGestureAction(compiled, {"g", 1, 0, 0, topRight}, "")), "corner");
    EXPECT_EQ(IdOf(FindGestureAction(compiled, {"g", 1, 0, 0, config::RegionCell{3, 3}}, "")), "(none)");
    // With the layout off, the triggers tied to cells drop out and the one without cells, which
    // could not match before, takes over.
    group.region_layout.enabled = false;
    EXPECT_EQ(IdOf(FindGestureAction(group, {"g", 1, 0, 0, topRight}, "")), "anywhere");
}

// A key of 0 makes this a chord by mouse button; a nonzero key makes it a chord by that key, and
// the tests then pass 0 as the button.
config::Trigger Chord(std::uint32_t key, config::ButtonNumber button, TriggerTiming timing,
                      std::optional<config::ButtonNumber> held = std::nullopt, config::ModifierBits modifiers = 0) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Chord;
    trigger.chord_key = key;
    trigger.chord_button = button;
    trigger.chord_timing = timing;
    trigger.chord_held_button = held;
    trigger.chord_modifiers = modifiers;
    return trigger;
}

TEST(FindChordAction, TimingButtonsAndTies) {
    config::ApplicationGroup group = Group("g");
    group.actions = {MakeAction("before", {Chord(0, config::kButtonLeft, TriggerTiming::Before)}),
                     MakeAction("after", {Chord(0, config::kButtonLeft, TriggerTiming::After)})};
    // The fields are the held button, the chord's button, the chord's key, whether the timing is
    // Before, and the modifiers. Only the fourth differs between these first two lookups, and it
    // alone turns "before" into "after".
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonRight, config::kButtonLeft, 0, true, 0}, "")), "before");
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonRight, config::kButtonLeft, 0, false, 0}, "")), "after");
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonRight, config::kButtonMiddle, 0, false, 0}, "")), "(none)");

    // All four actions use the same key, so each lookup below shows which extra condition decides.
    group.actions = {MakeAction("either", {Chord(0x41, 0, TriggerTiming::Either)}),
                     MakeAction("timed", {Chord(0x41, 0, TriggerTiming::After)}),
                     MakeAction("held-right", {Chord(0x41, 0, TriggerTiming::Either, config::kButtonRight)}),
                     MakeAction("ctrl", {Chord(0x41, 0, TriggerTiming::Either, std::nullopt, config::kModifierCtrl)})};
    // Naming the held button ranks before the timing.
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonRight, 0, 0x41, false, 0}, "")), "held-right");
    // With the left button held, "held-right" drops out and the After trigger beats Either. In the
    // next lookup the timing is Before, so "timed" no longer fits and "either" is left.
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonLeft, 0, 0x41, false, 0}, "")), "timed");
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonLeft, 0, 0x41, true, 0}, "")), "either");
    // Only the keyboard modifiers of the key count.
    EXPECT_EQ(IdOf(FindChordAction(group, {config::kButtonLeft, 0, 0x41, true,
                                           config::ModifierBits(config::kModifierCtrl | config::kModifierMouseRight)}, "")),
              "ctrl");
}

// 0 is a valid button number, so a missing second press can't be told from second_press alone;
// two_presses carries that.
config::Trigger Sequence(config::ButtonNumber first, std::optional<config::ButtonNumber> second, config::ModifierBits modifiers = 0) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::MouseSequence;
    trigger.first_press = first;
    trigger.two_presses = second.has_value();
    trigger.second_press = second.value_or(0);
    trigger.sequence_modifiers = modifiers;
    return trigger;
}

TEST(FindSequenceAction, PressesAndModifiers) {
    config::ApplicationGroup group = Group("g");
    config::Action limited = MakeAction("limited", {Sequence(0, 1)});
    limited.profile_ids = {"work"};
    group.actions = {MakeAction("single", {Sequence(0, std::nullopt)}), MakeAction("pair", {Sequence(0, 1)}), limited,
                     MakeAction("shift", {Sequence(2, std::nullopt, config::kModifierShift)})};
    // The fields are the first press, the second press, whether there was a second, and the
    // modifiers. With the flag off the second press is only a filler, so this finds "single" and
    // not a pair.
    EXPECT_EQ(IdOf(FindSequenceAction(group, {0, 0, false, 0}, "")), "single");
    EXPECT_EQ(IdOf(FindSequenceAction(group, {0, 1, true, 0}, "")), "pair");
    // "limited" comes after "pair" in the list but wins, because it names the active profile.
    EXPECT_EQ(IdOf(FindSequenceAction(group, {0, 1, true, 0}, "work")), "limited");
    EXPECT_EQ(IdOf(FindSequenceAction(group, {0, 2, true, 0}, "")), "(none)");
    EXPECT_EQ(IdOf(FindSequenceAction(group, {2, 0, false, config::kModifierShift}, "")), "shift");
    // Without Shift the only trigger on button 2 does not fit: the modifiers have to agree, not
    // just the presses.
    EXPECT_EQ(IdOf(FindSequenceAction(group, {2, 0, false, 0}, "")), "(none)");
    // The third argument is a set of possible second presses, one bit per button. Button 0 has a
    // pair with button 1, so bit 1 answers yes and bit 2 no. Button 2 has only a single press, so
    // even a set with eight bits gives no.
    EXPECT_TRUE(CanStartSequence(group, 0, 1u << 1, ""));
    EXPECT_FALSE(CanStartSequence(group, 0, 1u << 2, ""));
    EXPECT_FALSE(CanStartSequence(group, 2, 0xFF, ""));  // no second press
}

// An empty gesture id leaves the trigger unbound, so it fits without any gesture having been
// recognised.
config::Trigger Wheel(config::WheelDirection direction, std::string gesture = {},
                      std::optional<config::ButtonNumber> button = std::nullopt) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Wheel;
    trigger.wheel_direction = direction;
    trigger.wheel_gesture_id = std::move(gesture);
    trigger.wheel_button = button;
    return trigger;
}

TEST(FindWheelAction, ABoundTriggerWinsOnceItsGestureIsKnown) {
    config::ApplicationGroup group = Group("g");
    group.actions = {MakeAction("unbound", {Wheel(config::WheelDirection::Up)}),
                     MakeAction("bound", {Wheel(config::WheelDirection::Up, "x")}),
                     MakeAction("down", {Wheel(config::WheelDirection::Down, {}, config::kButtonLeft)})};
    // The fields are the direction, the held button, the modifiers and the gesture known so far.
    // While the gesture is empty, "bound" can't fit.
    EXPECT_EQ(IdOf(FindWheelAction(group, {config::WheelDirection::Up, 1, 0, ""}, "")), "unbound");
    // Both Up triggers fit now, and the bound one wins although it is listed second.
    EXPECT_EQ(IdOf(FindWheelAction(group, {config::WheelDirection::Up, 1, 0, "x"}, "")), "bound");
    EXPECT_EQ(IdOf(FindWheelAction(group, {config::WheelDirection::Down, 1, 0, ""}, "")), "(none)");
    // The Down trigger names the left button, which is number 0 here; button 1 in the lookup
    // before did not fit.
    EXPECT_EQ(IdOf(FindWheelAction(group, {config::WheelDirection::Down, 0, 0, ""}, "")), "down");
    // Neither Up trigger names Alt, so holding it rules out both.
    EXPECT_EQ(IdOf(FindWheelAction(group, {config::WheelDirection::Up, 1, config::kModifierAlt, ""}, "")), "(none)");
}

TEST(TriggerLookup, FallbackToTheGlobalGroup) {
    FakeWindowFacts facts;
    // Both windows have the title "t" and so belong to the same group. Window 1 stops at 1040,
    // short of the full screen, while window 2 has the monitor's own rectangle; this is what
    // separates maximised from full-screen in the rows below.
    facts.windows[FakeHandle(1)] = {u"t", u"c", 1, ScreenRect{0, 0, 1920, 1040}};
    facts.windows[FakeHandle(2)] = {u"t", u"c", 1, FakeWindowFacts::kMonitor};
    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("global-g", {Gesture("g")}), MakeAction("global-seq", {Sequence(3, 4)}),
                      MakeAction("global-chord", {Chord(0, config::kButtonLeft, TriggerTiming::Either)})};
    global.region_layout = {true, 2, 2};
    // The global gesture counts only in the lower right cell of the global 2 by 2 layout, so a hit
    // also shows that the global cell was used.
    global.actions[0].triggers[0].region_cells = {{2, 2}};
    config::ApplicationGroup own = Group("own", {Qualify(config::QualifierKind::WindowTitle, config::MatchType::Exact, "t")});
    own.actions = {MakeAction("own-h", {Gesture("h")})};

    // Each row states the settings, the window and the expected result for gesture "g", which only
    // the global group has. A hit therefore has to come through the fallback. The first row lets
    // it through, and the others each change one or more of its conditions.
    const struct {
        const char* name;
        bool bubble;
        bool ignored;
        bool onlyFullScreen;
        bool disableBubbling;
        bool globalGestures;
        std::uintptr_t window;
        std::string expected;
    } kRows[] = {
        {"bubbles", true, false, false, false, true, 1, "global/global-g"},
        {"the group keeps its actions", false, false, false, false, true, 1, "(none)"},
        {"bubbling disabled in general", true, false, false, true, true, 1, "(none)"},
        {"an ignored global group", true, true, false, false, true, 1, "(none)"},
        {"ignored only full screen, maximised window", true, true, true, false, true, 1, "global/global-g"},
        {"ignored only full screen, full-screen window", true, true, true, false, true, 2, "(none)"},
        {"global gestures off", true, false, false, false, false, 1, "(none)"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        config::ApplicationGroup g = global;
        g.is_ignored = row.ignored;
        g.ignore_only_when_fullscreen = row.onlyFullScreen;
        g.gestures_enabled = row.globalGestures;
        config::ApplicationGroup o = own;
        o.bubble_up_to_global = row.bubble;
        // One settings object is changed in place for each row. The index of the row before has
        // already gone out of scope, and a new one is built after the change.
        settings->application_groups = {g, o};
        settings->general.disable_global_action_bubbling = row.disableBubbling;
        auto index = ApplicationGroupIndex::Build(settings, nullptr, true, facts);
        const config::ApplicationGroup* group = index->FindGroup(FakeHandle(row.window));
        ASSERT_NE(group, nullptr);
        // The stroke carries two cells: the one in its key belongs to the window's own group,
        // which has no layout here, and the last one is measured in the global group's layout.
        // Keeping them apart matters because the two layouts can differ.
        GestureStroke stroke{group, FakeHandle(row.window), {"g", 1, 0, 0, std::nullopt}, config::RegionCell{2, 2}};
        EXPECT_EQ(IdOf(FindGestureActionWithFallback(*index, stroke, {})), row.expected);
        // Chords and sequences fall back through the same gate.
        const bool falls = row.expected != "(none)";
        // Own has neither a sequence nor a chord, so a hit can only be the global action. Even the
        // "global gestures off" row expects none for these two, not just for the gesture.
        EXPECT_EQ(IdOf(LookupSequenceAction(*index, *group, FakeHandle(row.window), {3, 4, true, 0}, {})),
                  falls ? "global/global-seq" : "(none)");
        EXPECT_EQ(IdOf(LookupChordAction(*index, *group, FakeHandle(row.window), {1, 0, 0, false, 0}, {})),
                  falls ? "global/global-chord" : "(none)");
    }
    // The global group's own cell decides there; the group's own action is found first.
    settings->application_groups = {global, own};
    // The last row may have left other values behind, so the general switch is reset and the
    // groups are replaced before the index is built again.
    settings->general.disable_global_action_bubbling = false;
    auto index = ApplicationGroupIndex::Build(settings, nullptr, true, facts);
    const config::ApplicationGroup* group = index->FindGroup(FakeHandle(1));
    // The fallback is open here, but cell {1, 1} is not the {2, 2} that the global trigger asks
    // for.
    EXPECT_EQ(IdOf(FindGestureActionWithFallback(*index, {group, FakeHandle(1), {"g", 1, 0, 0, std::nullopt}, config::RegionCell{1, 1}}, {})),
              "(none)");
    // Found in the window's own group, which has no layout, so no cell is needed and the global
    // group is not consulted.
    EXPECT_EQ(IdOf(FindGestureActionWithFallback(*index, {group, FakeHandle(1), {"h", 1, 0, 0, std::nullopt}, std::nullopt}, {})),
              "own/own-h");
    // Without a group there is no fallback either, even though the cell would fit the global
    // trigger.
    EXPECT_EQ(IdOf(FindGestureActionWithFallback(*index, {nullptr, FakeHandle(1), {"g", 1, 0, 0, std::nullopt}, config::RegionCell{2, 2}}, {})),
              "(none)");
}

TEST(TriggerLookup, CollectsIdsOnceAndFindsChordKinds) {
    config::ApplicationGroup group = Group("g");
    // This action is disabled on purpose: its "w2" still has to show up among the wheel ids, so
    // collecting does not skip disabled actions.
    config::Action off = MakeAction("off", {Gesture("b"), Wheel(config::WheelDirection::Up, "w2")});
    off.enabled = false;
    group.actions = {MakeAction("one", {Gesture("a"), Gesture("b"), Wheel(config::WheelDirection::Up, "w1"), Wheel(config::WheelDirection::Up)}),
                     off, MakeAction("two", {Gesture("a"), Gesture("c")})};
    // The list starts with an entry to show that collecting adds to what is there. "c" is not
    // added again, and "a" and "b", which occur twice each, are added once, in the order they are
    // met. The ids of wheel triggers stay out.
    std::vector<std::string> ids{"c"};
    CollectGestureIds(group, ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
    std::vector<std::string> wheelIds;
    CollectWheelGestureIds(group, wheelIds);
    // The unbound wheel trigger has no gesture id and adds nothing, not even an empty string.
    EXPECT_EQ(wheelIds, (std::vector<std::string>{"w1", "w2"}));

    config::Settings settings;
    config::ApplicationGroup chords = Group("chords");
    // The only key chord belongs to a disabled action, and the enabled chord is by button. That is
    // why the general question gives yes, while the one limited to key chords, asked with true,
    // gives no.
    config::Action disabledKeyChord = MakeAction("k", {Chord(0x41, 0, TriggerTiming::Either)});
    disabledKeyChord.enabled = false;
    chords.actions = {disabledKeyChord, MakeAction("b", {Chord(0, config::kButtonLeft, TriggerTiming::Either)})};
    settings.application_groups = {group, chords};
    EXPECT_TRUE(AnyChordTrigger(settings, false));
    EXPECT_FALSE(AnyChordTrigger(settings, true));
}

}  // namespace
}  // namespace vn::input

namespace vn::input {
namespace {

// Counts how often the id is copied, in a mutable field because CopyId is const. The change count,
// id and bit are set separately, so a test can change the id without announcing it.
class CountingSource final : public IActiveProfileSource {
public:
    std::uint64_t ChangeCount() const override { return count; }
    std::string CopyId() const override {
        ++copies;
        return id;
    }
    std::uint64_t ProfileBit() const override { return bit; }
    std::uint64_t count = 1;
    std::string id = "work";
    std::uint64_t bit = 2;
    mutable int copies = 0;
};

TEST(ThreadActiveProfile, CopiesTheIdOnlyWhenItChanged) {
    CountingSource source;
    EXPECT_EQ(ThreadActiveProfile(source).id, "work");
    // The second lookup finds the same change count and uses the copy it has, so one CopyId call
    // serves both.
    EXPECT_EQ(ThreadActiveProfile(source).bit, 2u);
    EXPECT_EQ(source.copies, 1);
    source.id = "play";
    EXPECT_EQ(ThreadActiveProfile(source).id, "work");  // the count did not move: the copy stands
    // Moving the count is what makes the next lookup fetch the new id, and copies goes from 1 to
    // 2.
    source.count = 2;
    EXPECT_EQ(ThreadActiveProfile(source).id, "play");
    EXPECT_EQ(source.copies, 2);
    std::string other;
    // The id is copied into a string inside the thread, because what the lookup returns belongs to
    // that thread's own copy and must not be read once the thread has ended. The join comes before
    // the string is read.
    std::thread([&] { other = std::string(ThreadActiveProfile(source).id); }).join();
    EXPECT_EQ(other, "play");
    EXPECT_EQ(source.copies, 3);  // each thread keeps its own copy
    // This thread last held "play", yet a different source gives its own empty id rather than the
    // copy made for the first one.
    EXPECT_EQ(ThreadActiveProfile(NullActiveProfileSource()).id, "");
}

// Threads that looked a profile up end without touching their copy again: under the Windows toolchain a
// thread's storage is gone before its objects' destructors run.
TEST(ThreadActiveProfile, ThreadsThatLookedAProfileUpEndCleanly) {
    // The change count stays at 1, so a thread copies the id on its first lookup. At 100
    // characters that copy needs heap memory, which gives a thread's end something to go wrong
    // with if it were touched too late.
    class LongIdSource final : public IActiveProfileSource {
    public:
        std::uint64_t ChangeCount() const override { return 1; }
        std::string CopyId() const override { return std::string(100, 'p'); }  // past the in-place buffer
        std::uint64_t ProfileBit() const override { return 4; }
    } source;
    // The expectation only proves that the lookup worked. The real check is that the threads end
    // at all without a crash.
    vn::testing::RunOnManyThreadsThatEnd([&] { EXPECT_EQ(ThreadActiveProfile(source).id.size(), 100u); });
}

}  // namespace
}  // namespace vn::input
