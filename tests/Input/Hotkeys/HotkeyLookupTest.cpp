/*
 * Checks how a hotkey or plugin event finds the action it should run, and what is handed on when
 * it does. Settings are built in memory and indexed against a fake desktop, so a window handle
 * leads to its application group and from there, if allowed, to the global group. The same walk
 * serves several callers: the direct lookups, the dispatcher that turns a hook event into a run,
 * and the consume lookup that answers whether a key press should be kept from the application. The
 * collecting function stands apart, as it lists key combinations from the settings without looking
 * at a window.
 */
#include <gtest/gtest.h>

#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Input/Hotkeys/HotkeyConsumeLookup.h"
#include "Input/Hotkeys/HotkeyDispatchAction.h"
#include "Input/Hotkeys/HotkeyLookup.h"
#include "Input/Hotkeys/PluginEventDispatch.h"

namespace vn::input {
namespace {

using namespace fakes;
using config::HotkeyMode;

constexpr std::uint32_t kK = 'K';
constexpr config::ModifierBits kCtrlAlt = config::kModifierCtrl | config::kModifierAlt;

// The mode defaults to Registered, so a test has to ask for Unregistered to reach the hook's path.
// The two modes never match each other.
config::Trigger Hotkey(std::uint32_t key, config::ModifierBits modifiers, HotkeyMode mode = HotkeyMode::Registered) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Hotkey;
    trigger.hotkey.key = key;
    trigger.hotkey.modifiers = modifiers;
    trigger.hotkey.mode = mode;
    return trigger;
}

config::Trigger PluginEvent(std::string source, std::string event) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::PluginEvent;
    trigger.plugin_source = std::move(source);
    trigger.plugin_event = std::move(event);
    return trigger;
}

// Turns a hit into text such as "global/g", so that one comparison covers both the group and the
// action and a failure can be read directly.
std::string IdOf(const TriggerHit& hit) { return hit ? hit.group->id + "/" + hit.action->id : "(none)"; }
std::string IdOf(const ActionMatch& match) { return match ? match.action->id : "(none)"; }

// Matches on the file name alone, which is why it applies to window 1, whose process image ends in
// notepad.exe.
config::ApplicationGroup Notepad() {
    return Group("notepad", {Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "notepad.exe")});
}

// Window 1 belongs to process 10 and so to the Notepad group. Windows 2 and 3 belong to process
// 20, which no group in these tests names, so they fall through to the global group. They differ
// in size: window 3 covers the whole monitor and counts as full screen, window 2 does not.
struct Desktop {
    FakeWindowFacts facts;
    Desktop() {
        facts.windows[FakeHandle(1)] = {u"Untitled - Notepad", u"Notepad", 10, ScreenRect{0, 0, 1920, 1040}};
        facts.windows[FakeHandle(2)] = {u"Editor", u"EditorFrame", 20, ScreenRect{0, 0, 1920, 1040}};
        facts.windows[FakeHandle(3)] = {u"Game", u"GameFrame", 20, FakeWindowFacts::kMonitor};
        facts.images[10] = u"C:\\Windows\\notepad.exe";
        facts.images[20] = u"C:\\Tools\\editor.exe";
    }
    std::shared_ptr<const ApplicationGroupIndex> Index(std::shared_ptr<const config::Settings> settings) {
        return ApplicationGroupIndex::Build(std::move(settings), [] {}, false, facts);
    }
};

// Looks inside a single group, where mode, key and modifiers must all be equal before profiles are
// compared. Three actions share the key J to show the order of preference.
TEST(HotkeyLookupTest, ModeKeyAndExactModifiersWithTheProfileTieBreak) {
    config::ApplicationGroup group = GlobalGroup();
    group.actions = {MakeAction("registered", {Hotkey(kK, kCtrlAlt)}),
                     MakeAction("unregistered", {Hotkey(kK, kCtrlAlt, HotkeyMode::Unregistered)}),
                     MakeAction("all", {Hotkey('J', 0)}), MakeAction("work", {Hotkey('J', 0)}),
                     MakeAction("two", {Hotkey('J', 0)}), MakeAction("off", {Hotkey('L', 0)}),
                     MakeAction("second-trigger", {Hotkey('M', 0), Hotkey('M', 0)})};
    // The actions are changed by position, so inserting one above would move the profiles to the
    // wrong action. With "work" active, both 3 and 4 qualify and 3 wins because it lists one
    // profile instead of two. With "home", only 4 lists the profile and beats the unrestricted
    // action.
    group.actions[3].profile_ids = {"work"};
    group.actions[4].profile_ids = {"work", "home"};
    group.actions[5].enabled = false;
    const struct {
        const char* name;
        HotkeyMode mode;
        HotkeyKey key;
        const char* profile;
        const char* expected;
    } kRows[] = {
        {"registered path finds only its mode", HotkeyMode::Registered, {kK, kCtrlAlt}, "", "registered"},
        {"unregistered path finds only its mode", HotkeyMode::Unregistered, {kK, kCtrlAlt}, "", "unregistered"},
        {"modifiers compared exactly", HotkeyMode::Registered, {kK, config::kModifierCtrl}, "", "(none)"},
        {"more modifiers do not match", HotkeyMode::Registered, {kK, kCtrlAlt | config::kModifierShift}, "", "(none)"},
        {"no profile: the unrestricted action", HotkeyMode::Registered, {'J', 0}, "", "all"},
        {"the action of the active profile wins", HotkeyMode::Registered, {'J', 0}, "work", "work"},
        {"fewer profiles win over more", HotkeyMode::Registered, {'J', 0}, "home", "two"},
        {"a disabled action never fires", HotkeyMode::Registered, {'L', 0}, "", "(none)"},
        {"one action with two matching triggers", HotkeyMode::Registered, {'M', 0}, "", "second-trigger"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const ActionMatch match = FindHotkeyTrigger(group, row.mode, row.key, row.profile);
        EXPECT_EQ(IdOf(match), row.expected);
        if (match) {
            // Of two equal triggers the first is reported. The match points into the group itself,
            // so it is valid only while that group exists.
            EXPECT_EQ(match.trigger, &match.action->triggers[0]);
        }
    }
}

// The search starts in the window's own group and may go on to the global one. These rows switch
// the conditions of that second step one after another.
TEST(HotkeyLookupTest, GroupWalkWithBubblingIgnoredGroupsAndTheFullScreenGlobalGroup) {
    Desktop desktop;
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("g", {Hotkey(kK, kCtrlAlt)})};
    config::ApplicationGroup notepad = Notepad();
    notepad.actions = {MakeAction("n", {Hotkey('N', kCtrlAlt)})};

    // Turning hotkeys off in a group hides its own actions but still lets the search bubble up,
    // while an ignored group ends the search even with bubbling on. For the global group the
    // full-screen flag narrows the ignoring: window 2 still gets its action and window 3 does not.
    const struct {
        const char* name;
        bool groupHotkeys;
        bool bubble;
        bool groupIgnored;
        bool disableBubbling;
        bool globalIgnored;
        bool globalOnlyFullScreen;
        bool globalHotkeys;
        std::uintptr_t window;
        HotkeyKey key;
        const char* expected;
    } kRows[] = {
        {"the group's own action", true, true, false, false, false, false, true, 1, {'N', kCtrlAlt}, "notepad/n"},
        {"bubbles to the global group", true, true, false, false, false, false, true, 1, {kK, kCtrlAlt}, "global/g"},
        {"the group keeps to itself", true, false, false, false, false, false, true, 1, {kK, kCtrlAlt}, "(none)"},
        {"bubbling disabled in general", true, true, false, true, false, false, true, 1, {kK, kCtrlAlt}, "(none)"},
        {"hotkeys off in the group, bubbling", false, true, false, false, false, false, true, 1, {'N', kCtrlAlt}, "(none)"},
        {"hotkeys off in the group, global hit", false, true, false, false, false, false, true, 1, {kK, kCtrlAlt}, "global/g"},
        {"hotkeys off, no bubbling", false, false, false, false, false, false, true, 1, {kK, kCtrlAlt}, "(none)"},
        {"an ignored group, no bubbling at all", true, true, true, false, false, false, true, 1, {kK, kCtrlAlt}, "(none)"},
        {"no group: straight to the global group", true, false, false, false, false, false, true, 2, {kK, kCtrlAlt}, "global/g"},
        {"an ignored global group", true, true, false, false, true, false, true, 2, {kK, kCtrlAlt}, "(none)"},
        {"ignored only full screen, ordinary window", true, true, false, false, true, true, true, 2, {kK, kCtrlAlt}, "global/g"},
        {"ignored only full screen, full-screen window", true, true, false, false, true, true, true, 3, {kK, kCtrlAlt}, "(none)"},
        {"global hotkeys off", true, true, false, false, false, false, false, 2, {kK, kCtrlAlt}, "(none)"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Copies are changed in each row, so the flags of one row cannot leak into the next.
        config::ApplicationGroup g = global;
        g.is_ignored = row.globalIgnored;
        g.ignore_only_when_fullscreen = row.globalOnlyFullScreen;
        g.hotkeys_enabled = row.globalHotkeys;
        config::ApplicationGroup n = notepad;
        n.hotkeys_enabled = row.groupHotkeys;
        n.bubble_up_to_global = row.bubble;
        n.is_ignored = row.groupIgnored;
        auto settings = std::make_shared<config::Settings>();
        settings->application_groups = {n, g};
        settings->general.disable_global_action_bubbling = row.disableBubbling;
        const auto index = desktop.Index(settings);
        EXPECT_EQ(IdOf(FindHotkeyAction(*index, FakeHandle(row.window), HotkeyMode::Registered, row.key, {})),
                  row.expected);
    }
}

// Source and event name are compared exactly. A lower-case first letter or a space at the end is
// enough to miss, since nothing is folded or trimmed.
TEST(HotkeyLookupTest, PluginEventsMatchByteForByteWithoutAnEnableFlag) {
    Desktop desktop;
    config::ApplicationGroup global = GlobalGroup();
    global.hotkeys_enabled = false;  // not a gate for plugin events
    global.actions = {MakeAction("p", {PluginEvent("Streamdeck", "key.down")}),
                      MakeAction("other", {PluginEvent("Streamdeck", "key.up")})};
    const auto index = desktop.Index(Snapshot({global}));
    EXPECT_EQ(IdOf(FindPluginEventAction(*index, FakeHandle(2), "Streamdeck", "key.down", {})), "global/p");
    EXPECT_EQ(IdOf(FindPluginEventAction(*index, FakeHandle(2), "streamdeck", "key.down", {})), "(none)");
    EXPECT_EQ(IdOf(FindPluginEventAction(*index, FakeHandle(2), "Streamdeck", "key.down ", {})), "(none)");
    EXPECT_EQ(IdOf(FindPluginEventTrigger(global, "Streamdeck", "key.up", "")), "other");
}

// A plugin event obeys the same state of the manager as a hotkey, and when it runs it takes its
// names, values and window along for the action to use.
TEST(HotkeyLookupTest, APluginEventRunsOnlyWhenHotkeysMayAndCarriesItsValues) {
    Desktop desktop;
    config::ApplicationGroup global = GlobalGroup();
    global.name = "Global";
    global.actions = {MakeAction("p", {PluginEvent("Streamdeck", "key.down")})};
    global.actions[0].name = "Press";
    const std::shared_ptr<const config::Settings> settings = Snapshot({global});
    const auto index = desktop.Index(settings);
    config::PluginEventValue value;
    value.type = config::PluginEventValue::Type::Integer;
    value.integer_value = 7;
    // The fields are, in order: disabled by recovery, capture active, macro recording, training,
    // the enabled state and whether a group index exists. Enabled states 0 and 3 let the event
    // run, 1 and 2 do not.
    const HotkeyManagerState open{false, false, false, false, 0, true};
    const struct {
        const char* name;
        HotkeyManagerState state;
        const char* source;
        bool runs;
    } kRows[] = {
        {"open", open, "Streamdeck", true},
        {"next stroke passes", {false, false, false, false, 3, true}, "Streamdeck", true},
        {"another case of the source", open, "streamdeck", false},
        {"after the recovery", {true, false, false, false, 0, true}, "Streamdeck", false},
        {"during a capture", {false, true, false, false, 0, true}, "Streamdeck", false},
        {"while a macro is recorded", {false, false, true, false, 0, true}, "Streamdeck", false},
        {"in training", {false, false, false, true, 0, true}, "Streamdeck", false},
        {"disabled", {false, false, false, false, 1, true}, "Streamdeck", false},
        {"suspended", {false, false, false, false, 2, true}, "Streamdeck", false},
        {"no group index", {false, false, false, false, 0, false}, "Streamdeck", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<TriggeredRun> run =
            MakePluginEventRun(*settings, index.get(), row.state, {}, FakeHandle(2), row.source, "key.down", {value});
        ASSERT_EQ(run.has_value(), row.runs);
        // Rows that must not run are finished here, as there is no run to look into.
        if (!run) continue;
        EXPECT_EQ(run->context.kind, config::TriggerKind::PluginEvent);
        EXPECT_EQ(run->context.plugin_event_source, u"Streamdeck");
        EXPECT_EQ(run->context.plugin_event_name, u"key.down");
        ASSERT_EQ(run->context.plugin_event_values.size(), 1u);
        EXPECT_EQ(run->context.plugin_event_values[0].integer_value, 7);
        EXPECT_EQ(run->context.plugin_event_window, FakeHandle(2));
        EXPECT_EQ(run->context.action_name, u"Press");
        EXPECT_EQ(run->context.application_group_name, u"Global");
        // A plugin event has no hotkey modifiers that would have to be released, so the word is
        // zero.
        EXPECT_EQ(run->modifierWord, 0u);
        // The body is pointed to inside the snapshot and not copied, so the pointer is good only
        // while the snapshot is alive.
        EXPECT_EQ(run->body, &settings->application_groups[0].actions[0].body);
    }
}

// Of all these triggers two registered pairs remain. The first group gives Ctrl+Alt+K, the second
// adds J, and its own Ctrl+Alt+K is dropped as a repeat. Key 0, the disabled action, the group
// with hotkeys off and the disabled group give nothing, and Q appears only when the other mode is
// asked for.
TEST(HotkeyLookupTest, CollectGivesEachPairOnceInSettingsOrderAndNeverKeyZero) {
    config::ApplicationGroup first = Notepad();
    first.actions = {MakeAction("a", {Hotkey(kK, kCtrlAlt), Hotkey(0, kCtrlAlt), Hotkey('Q', 0, HotkeyMode::Unregistered)}),
                     MakeAction("off", {Hotkey('X', 0)})};
    first.actions[1].enabled = false;
    config::ApplicationGroup second = GlobalGroup();
    second.actions = {MakeAction("b", {Hotkey('J', 0), Hotkey(kK, kCtrlAlt)})};
    config::ApplicationGroup noHotkeys = Group("quiet");
    noHotkeys.hotkeys_enabled = false;
    noHotkeys.actions = {MakeAction("c", {Hotkey('Z', 0)})};
    config::ApplicationGroup disabled = Group("disabled");
    disabled.enabled = false;
    disabled.actions = {MakeAction("d", {Hotkey('Y', 0)})};
    for (auto& group : std::vector<config::ApplicationGroup*>{&first, &noHotkeys}) group->enabled = true;
    second.enabled = true;
    const auto settings = Snapshot({first, second, noHotkeys, disabled});
    EXPECT_EQ(CollectHotkeyTriggers(*settings, HotkeyMode::Registered),
              (std::vector<HotkeyKey>{{kK, kCtrlAlt}, {'J', 0}}));
    EXPECT_EQ(CollectHotkeyTriggers(*settings, HotkeyMode::Unregistered), (std::vector<HotkeyKey>{{'Q', 0}}));
}

// Bit 16 says that modifiers are to be released and restored, and the low bits say which. When
// they are left held the whole word is 0, with no modifier bits remaining in it.
TEST(HotkeyLookupTest, ModifierWordReleasesOnlyForReleaseAndRestore) {
    config::Trigger trigger = Hotkey(kK, kCtrlAlt);
    trigger.hotkey.modifier_handling = config::ModifierHandling::ReleaseAndRestore;
    EXPECT_EQ(HotkeyModifierWord(trigger), 0x10000u | kCtrlAlt);
    trigger.hotkey.modifier_handling = config::ModifierHandling::LeaveHeld;
    EXPECT_EQ(HotkeyModifierWord(trigger), 0u);
}

// Reports "work" as the active profile at all times, which lets the action restricted to that
// profile win in the dispatch test.
struct CountingProfile final : IActiveProfileSource {
    std::uint64_t ChangeCount() const override { return 1; }
    std::string CopyId() const override { return "work"; }
    std::uint64_t ProfileBit() const override { return 0; }
};

// Two actions share Ctrl+Alt+K in unregistered mode, and the active profile decides for the
// second, so the expected body is that of actions[1].
TEST(HotkeyDispatchActionTest, RunsTheUnregisteredTriggerWithItsContextAndBodies) {
    Desktop desktop;
    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup global = GlobalGroup();
    global.name = "Everywhere";
    global.actions = {MakeAction("any", {Hotkey(kK, kCtrlAlt, HotkeyMode::Unregistered)}),
                      MakeAction("work", {Hotkey(kK, kCtrlAlt, HotkeyMode::Unregistered)}),
                      MakeAction("registered", {Hotkey('R', 0)})};
    global.actions[1].profile_ids = {"work"};
    global.actions[1].triggers[0].hotkey.modifier_handling = config::ModifierHandling::LeaveHeld;
    settings->application_groups = {global};
    settings->general.before_after_action_timeout_ms = 1234;
    config::ActionBody before;
    before.engine = "script";
    before.script_body = "x := 1";
    settings->global_before_action = before;
    const auto index = desktop.Index(settings);
    CountingProfile profile;
    std::vector<TriggeredRun> runs;
    // The dispatcher hands finished runs to this callback instead of running them, so the test can
    // collect and inspect them.
    HotkeyDispatchAction action(settings, index, profile, [&](TriggeredRun run) { runs.push_back(std::move(run)); });

    // An event of another kind is refused, which leaves it to other handlers. A hotkey event
    // counts as handled even when no trigger fits, as the next line shows with R.
    EXPECT_EQ(action.OnEvent({InputTime{}, CaptureEndedEvent{}}), HandleResult::NotHandled);
    EXPECT_EQ(action.OnEvent({InputTime{}, HotkeyEvent{'R', 0, FakeHandle(2)}}), HandleResult::Handled);
    EXPECT_TRUE(runs.empty());  // a registered-mode trigger never runs from the hook's path
    EXPECT_EQ(action.OnEvent({InputTime{}, HotkeyEvent{kK, kCtrlAlt, FakeHandle(2)}}), HandleResult::Handled);
    ASSERT_EQ(runs.size(), 1u);
    const TriggeredRun& run = runs[0];
    EXPECT_EQ(run.body, &settings->application_groups[0].actions[1].body);
    // Only the global before-action was configured, so the run has a before body and a null after
    // body.
    EXPECT_NE(run.before, nullptr);
    EXPECT_EQ(run.after, nullptr);
    EXPECT_EQ(run.context.kind, config::TriggerKind::Hotkey);
    EXPECT_EQ(run.context.hotkey_virtual_key, kK);
    EXPECT_EQ(run.context.hotkey_modifiers, kCtrlAlt);
    EXPECT_EQ(run.context.hotkey_window, FakeHandle(2));
    EXPECT_EQ(run.context.action_name, u"work");
    EXPECT_EQ(run.context.application_group_name, u"Everywhere");
    EXPECT_EQ(run.timeout, std::chrono::milliseconds(1234));
    // The event came with Ctrl+Alt, yet the word is zero because the trigger leaves its modifiers
    // held.
    EXPECT_EQ(run.modifierWord, 0u);  // leave_held
}

// The lookup follows the same group walk as the dispatch and then reads the consume setting of the
// trigger it found. No match and a match that does not consume both give false, so the key reaches
// the application in either case.
TEST(HotkeyConsumeLookupTest, AnswersFromTheTriggerThatApplies) {
    Desktop desktop;
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("eat", {Hotkey(kK, kCtrlAlt, HotkeyMode::Unregistered)}),
                      MakeAction("pass", {Hotkey('P', 0, HotkeyMode::Unregistered)})};
    // "eat" keeps the default of this setting, which is to consume the final key.
    global.actions[1].triggers[0].hotkey.consume_final_key = false;
    config::ApplicationGroup notepad = Notepad();
    notepad.is_ignored = true;
    const auto index = desktop.Index(Snapshot({notepad, global}));
    HotkeyConsumeLookup lookup;
    EXPECT_FALSE(lookup.ConsumesPress(kK, kCtrlAlt, FakeHandle(2)));  // unbound
    // Bind gets a plain pointer, so the index has to stay alive until Unbind. After that the
    // lookup answers false, as it did before.
    lookup.Bind(index.get(), nullptr);
    EXPECT_TRUE(lookup.ConsumesPress(kK, kCtrlAlt, FakeHandle(2)));
    // The global group does have this hotkey, but an ignored group stops the search before it gets
    // there.
    EXPECT_FALSE(lookup.ConsumesPress(kK, kCtrlAlt, FakeHandle(1)));  // the ignored group's window
    EXPECT_FALSE(lookup.ConsumesPress('P', 0, FakeHandle(2)));
    lookup.Unbind();
    EXPECT_FALSE(lookup.ConsumesPress(kK, kCtrlAlt, FakeHandle(2)));
}

}  // namespace
}  // namespace vn::input
