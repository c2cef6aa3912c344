/*
 * Pins the behaviour of the settings record: its defaults, the queries that work out drawing
 * buttons and trail modes, copying and moving, the choice of an action body, and the names of
 * global events. Larger tests list their inputs and expected results in a table and run each row
 * through the same checks, with SCOPED_TRACE naming the row that failed. WithButtons and
 * WithExpansionTrigger build the records that these tests vary, and a plain Settings{} serves as
 * the reference for default values. The ownership tests compare whole records with ==, so they
 * depend on that comparison covering the nested groups, actions and triggers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Settings/Settings.h"

namespace vn::config {
namespace {

TEST(Settings, DefaultRecord) {
    const Settings settings;
    EXPECT_EQ(settings.autocorrect.excluded_apps,
              (std::vector<std::string>{"KeePass.exe", "KeePassXC.exe", "1Password.exe", "Bitwarden.exe",
                                        "WindowsTerminal.exe", "conhost.exe", "cmd.exe", "powershell.exe", "pwsh.exe",
                                        "mintty.exe", "putty.exe"}));
    // ASSERT stops the test here on a wrong size, because the loop below indexes 0 to 12 without a
    // bounds check.
    ASSERT_EQ(settings.global_events.size(), 13u);
    for (std::size_t kind = 0; kind < 13; ++kind) {
        SCOPED_TRACE(kind);
        const GlobalEvent& event = settings.global_events[kind];
        // The list is ordered by kind, so the numeric value of a kind is also its index.
        // Reordering either the enumerators or the defaults breaks this.
        EXPECT_EQ(static_cast<std::size_t>(event.kind), kind);
        EXPECT_FALSE(event.enabled);
        EXPECT_FALSE(event.consume_event);
        EXPECT_EQ(event.wheel_throttle_ms, 0u);
        EXPECT_EQ(event.body, ActionBody{});
        // Comparing with ActionBody{} passes whatever the defaults of that type are, so two of
        // them are pinned by value here and on the next line.
        EXPECT_TRUE(event.body.ahk_wait);
        EXPECT_FALSE(event.body.plugin_timeout_ms);
    }
    EXPECT_TRUE(settings.gestures.empty() && settings.application_groups.empty() && settings.action_comments.empty() &&
                settings.gesture_profiles.empty() && settings.exclusion_zones.empty() && settings.plugins.empty() &&
                settings.snippets.empty());
    EXPECT_FALSE(settings.global_before_action || settings.global_after_action);
    EXPECT_TRUE(settings.renderer_plugin.empty() && settings.renderer_styles.empty() && settings.button_styles.empty() &&
                settings.renderer_shuffle.empty());
    // A few of the section defaults the queries below rely on.
    EXPECT_EQ(settings.general.draw_buttons, std::vector<ButtonNumber>{kButtonRight});
    // Zero means that no key draws, which is why the "default" row in DrawButtonQueries expects
    // {1} without a trailing 5.
    EXPECT_EQ(settings.general.draw_key, 0);
    EXPECT_EQ(settings.general.cancel_timeout_ms, 500u);
    EXPECT_EQ(settings.gesture_trail.draw_owner, PresentationOwner::Internal);
    EXPECT_EQ(settings.hint_window.note_label.font_size_pt, 12u);
    EXPECT_EQ(settings.hint_window.group_label.font_size_pt, 14u);
}

// Both lists start with foreign content, so the helpers have to replace it and not append to it:
// 20 events must come back as the default 13, and "x.exe" must be gone.
TEST(Settings, DefaultListsCanBeRestored) {
    std::vector<std::string> apps = {"x.exe"};
    DefaultExcludedApps(apps);
    EXPECT_EQ(apps, Settings{}.autocorrect.excluded_apps);
    std::vector<GlobalEvent> events(20);
    DefaultGlobalEvents(events);
    EXPECT_EQ(events, Settings{}.global_events);
}

// Builds a default record with only the three fields that decide which buttons draw replaced. A
// drawKey of 0 leaves drawing to the mouse buttons.
Settings WithButtons(std::vector<ButtonNumber> draw, std::vector<ButtonNumber> combinationOnly, std::uint8_t drawKey = 0) {
    Settings settings;
    settings.general.draw_buttons = std::move(draw);
    settings.general.combination_only_buttons = std::move(combinationOnly);
    settings.general.draw_key = drawKey;
    return settings;
}

// The effective list is draw_buttons in order, without the combination-only ones, plus 5 at the
// end when a draw key is set. For example, {0, 1} with key 0x14 gives {0, 1, 5}, while {1, 2} with
// 2 combination only gives {1}. Separate styles need more than one remaining drawing button, and
// the draw key itself does not get one.
TEST(Settings, DrawButtonQueries) {
    const struct {
        std::string_view name;
        Settings settings;
        std::vector<ButtonNumber> effective;
        std::vector<ButtonNumber> separatelyStyled;
    } kCases[] = {
        {"default", Settings{}, {1}, {}},
        {"right and middle, middle combination only", WithButtons({1, 2}, {2}), {1}, {}},
        {"left and right", WithButtons({0, 1}, {}), {0, 1}, {0, 1}},
        {"duplicates stay", WithButtons({1, 1}, {}), {1, 1}, {1}},
        {"draw key last", WithButtons({0, 1}, {}, 0x14), {0, 1, 5}, {0, 1}},
        {"draw key alone", WithButtons({}, {}, 0x14), {5}, {}},
        {"all combination only", WithButtons({0, 1}, {0, 1}), {}, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.settings.EffectiveDrawButtons(), row.effective);
        std::vector<ButtonNumber> styled;
        // Asks about each number from 0 to 5 once, where 5 stands for the draw key. The result is
        // therefore ascending and free of repeats, so the draw list {1, 1} yields just {1}.
        for (ButtonNumber button = 0; button <= 5; ++button)
            if (row.settings.IsSeparatelyStyledDrawButton(button)) styled.push_back(button);
        EXPECT_EQ(styled, row.separatelyStyled);
    }
}

// A button's own entry counts only when several buttons draw and, for a Style entry, when its
// renderer name equals the active plugin. Otherwise the draw owner decides: Plugin gives Style
// with the renderer's style, Disabled gives None, and Internal or an unknown owner gives Classic.
TEST(Settings, TrailModes) {
    const auto styled = [](std::vector<ButtonNumber> draw, std::string plugin, std::map<ButtonNumber, ButtonStyle> styles,
                           PresentationOwner owner = PresentationOwner::Internal, std::uint8_t drawKey = 0) {
        Settings settings = WithButtons(std::move(draw), {}, drawKey);
        settings.renderer_plugin = std::move(plugin);
        settings.button_styles = std::move(styles);
        settings.gesture_trail.draw_owner = owner;
        // Renderer "A" has style 9 while the button entries carry 7, so the number in a result
        // tells its source: 7 comes from the button's entry, 9 from the renderer. Renderer "Z" is
        // not listed and gives 0.
        settings.renderer_styles = {{"A", 9}};
        return settings;
    };
    const ButtonStyle styleA7{TrailMode::Style, "A", 7};
    const ButtonStyle styleB7{TrailMode::Style, "B", 7};
    const ButtonStyle none{TrailMode::None, "", 0};
    const ButtonStyle classic{TrailMode::Classic, "", 0};
    // A mode outside the enumeration makes the entry count as missing. Its style 7 is ignored too,
    // so with the plugin as owner the row expects style 9 from renderer_styles.
    const ButtonStyle invalid{static_cast<TrailMode>(9), "A", 7};
    const struct {
        std::string_view name;
        Settings settings;
        ButtonNumber button;
        ButtonTrail expected;
        // The mode for the record as a whole: Style if some drawing button uses it, else Classic
        // if one does, else None. In "none and classic" button 0 has None and button 1 has
        // Classic, so the result is Classic. Without drawing buttons the owner alone decides.
        TrailMode effective;
    } kCases[] = {
        {"styled right", styled({0, 1}, "A", {{1, styleA7}}), 1, {TrailMode::Style, 7}, TrailMode::Style},
        {"left without entry follows the owner", styled({0, 1}, "A", {{1, styleA7}}), 0, {TrailMode::Classic, 0},
         TrailMode::Style},
        {"other renderer falls back", styled({0, 1}, "A", {{1, styleB7}}), 1, {TrailMode::Classic, 0}, TrailMode::Classic},
        {"no renderer plugin falls back", styled({0, 1}, "", {{1, styleA7}}), 1, {TrailMode::Classic, 0}, TrailMode::Classic},
        {"one drawing button ignores its entry", styled({1}, "A", {{1, none}}), 1, {TrailMode::Classic, 0},
         TrailMode::Classic},
        {"none and classic", styled({0, 1}, "A", {{0, none}, {1, classic}}, PresentationOwner::Plugin), 0,
         {TrailMode::None, 0}, TrailMode::Classic},
        {"none and none", styled({0, 1}, "A", {{0, none}, {1, none}}), 1, {TrailMode::None, 0}, TrailMode::None},
        {"unknown trail follows the owner", styled({0, 1}, "A", {{1, invalid}}, PresentationOwner::Plugin), 1,
         {TrailMode::Style, 9}, TrailMode::Style},
        {"owner plugin", styled({1}, "A", {}, PresentationOwner::Plugin), 1, {TrailMode::Style, 9}, TrailMode::Style},
        {"owner plugin without a style", styled({1}, "Z", {}, PresentationOwner::Plugin), 1, {TrailMode::Style, 0},
         TrailMode::Style},
        {"owner out of range", styled({1}, "A", {}, static_cast<PresentationOwner>(7)), 1, {TrailMode::Classic, 0},
         TrailMode::Classic},
        {"draw key follows the owner", styled({0, 1}, "A", {{5, none}, {0, none}, {1, none}}, PresentationOwner::Internal, 0x14),
         5, {TrailMode::Classic, 0}, TrailMode::Classic},
        {"no draw buttons, owner disabled", styled({}, "A", {}, PresentationOwner::Disabled), 1, {TrailMode::None, 0},
         TrailMode::None},
        {"no draw buttons, owner plugin", styled({}, "A", {}, PresentationOwner::Plugin), 1, {TrailMode::Style, 9},
         TrailMode::Style},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.settings.TrailModeForButton(row.button), row.expected);
        EXPECT_EQ(row.settings.EffectiveTrailMode(), row.effective);
    }
}

// Names match by case and by length, so "Glow" and "glow" are separate entries and "Glow " with a
// trailing space finds nothing. A missing name gives 0 and not an error.
TEST(Settings, RendererStyleForIsAnExactLookup) {
    Settings settings;
    settings.renderer_styles = {{"Glow", 3}, {"glow", 4}, {"x", kShuffleStyleId}};
    EXPECT_EQ(settings.RendererStyleFor("Glow"), 3u);
    EXPECT_EQ(settings.RendererStyleFor("glow"), 4u);
    // The shuffle id comes back as stored; the lookup does not pick a concrete style for it.
    EXPECT_EQ(settings.RendererStyleFor("x"), kShuffleStyleId);
    EXPECT_EQ(settings.RendererStyleFor("Glow "), 0u);
    EXPECT_EQ(settings.RendererStyleFor(""), 0u);
}

// Fills nested vectors, strings, a shared pointer and an optional body, so that the copy and move
// tests have something of each to carry over. The parts are built from the inside out because each
// is moved into its parent once complete; a later change to the local would not reach the record.
Settings WithExpansionTrigger() {
    Settings settings;
    Trigger trigger;
    trigger.type = TriggerType::TextExpansion;
    trigger.text_expansion.pattern = "btw";
    trigger.text_expansion.follow_case = true;
    trigger.text_expansion.case_forms = std::make_shared<const TextExpansionCaseForms>(TextExpansionCaseForms{u"Btw", u"BTW"});
    Action action;
    action.id = "a";
    action.triggers.push_back(std::move(trigger));
    ApplicationGroup group;
    group.id = "g";
    group.actions.push_back(std::move(action));
    settings.application_groups.push_back(std::move(group));
    settings.global_before_action = MakeActionBody("script", "Print(1)");
    return settings;
}

// Returns a reference because a returned copy of the pointer would itself be an owner and raise
// the use_count that the tests check from 2 to 3. The reference points into the given settings and
// must not outlive them.
const std::shared_ptr<const TextExpansionCaseForms>& CaseForms(const Settings& settings) {
    return settings.application_groups.at(0).actions.at(0).triggers.at(0).text_expansion.case_forms;
}

TEST(Settings, CopiesShareCaseFormsAndOwnEverythingElse) {
    // Held on the heap so that the test can destroy the source while the copy lives on.
    auto source = std::make_unique<Settings>(WithExpansionTrigger());
    const Settings copy(*source);
    EXPECT_EQ(copy, *source);
    EXPECT_EQ(CaseForms(copy).get(), CaseForms(*source).get());
    EXPECT_EQ(CaseForms(copy).use_count(), 2);
    // Changing the source after the copy shows that groups and actions are duplicated, unlike the
    // case forms, which both records point to.
    source->application_groups[0].actions[0].id = "changed";
    EXPECT_EQ(copy.application_groups[0].actions[0].id, "a");
    // With the source gone the copy is the last owner: the count drops from 2 to 1 and the forms
    // stay readable.
    source.reset();
    ASSERT_TRUE(CaseForms(copy));
    EXPECT_EQ(CaseForms(copy)->capitalized, u"Btw");
    EXPECT_EQ(CaseForms(copy).use_count(), 1);
}

// Reads the moved-from record on purpose, since its emptied state is part of what is pinned. Lists
// that are filled by default end up empty as well, so a moved-from record does not equal
// Settings{}.
TEST(Settings, MovingEmptiesTheSource) {
    Settings source = WithExpansionTrigger();
    // Copied before the move, because afterwards the source can no longer serve as the reference.
    const Settings expected = source;
    Settings moved(std::move(source));
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(source.application_groups.empty());
    EXPECT_TRUE(source.global_events.empty());
    EXPECT_TRUE(source.autocorrect.excluded_apps.empty());
    EXPECT_TRUE(source.general.draw_buttons.empty());

    // Starts with the default lists, so move assignment has to replace existing content, which
    // move construction above does not exercise.
    Settings target;
    target = std::move(moved);
    EXPECT_EQ(target, expected);
    EXPECT_TRUE(moved.application_groups.empty());
}

TEST(Settings, MoveAssigningToItselfChangesNothing) {
    Settings settings = WithExpansionTrigger();
    const Settings expected = settings;
    // A second name for the same object makes the record both source and target. An assignment
    // that emptied its source without checking for this would lose the 13 events and the group.
    Settings& alias = settings;
    settings = std::move(alias);
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(settings.global_events.size(), 13u);
}

TEST(Settings, OptionalBodiesFollowTheSource) {
    Settings withBodies;
    withBodies.global_before_action = MakeActionBody("script", "A");
    withBodies.global_after_action = MakeActionBody("ahk", "B");
    Settings target;
    // The target already has an "after" body, which the assignment must overwrite with "B".
    target.global_after_action = MakeActionBody("steps", "C");
    Settings source = withBodies;
    target = std::move(source);
    EXPECT_EQ(target.global_before_action, withBodies.global_before_action);
    EXPECT_EQ(target.global_after_action, withBodies.global_after_action);

    // A source without bodies must clear those of the target. Moving only the bodies that are
    // present would leave "A" and "B" behind.
    Settings empty;
    target = std::move(empty);
    EXPECT_FALSE(target.global_before_action);
    EXPECT_FALSE(target.global_after_action);
}

TEST(ActionBodies, SelectedTextAndRunnable) {
    ActionBody blankAhk = MakeActionBody("ahk", " \r\n\t ");
    // Built by hand to get an engine name with no text stored for it. SelectedText then gives an
    // empty string, and the body does not run.
    ActionBody midiWithoutBody;
    midiWithoutBody.engine = "midi";
    const struct {
        std::string_view name;
        std::optional<ActionBody> body;
        std::string_view selected;
        bool runnable;
    } kCases[] = {
        {"absent", std::nullopt, "", false},
        {"script", MakeActionBody("script", "Print(1)"), "Print(1)", true},
        {"steps", MakeActionBody("steps", "[[steps]]"), "[[steps]]", true},
        {"plugin engine", MakeActionBody("midi", "note"), "note", true},
        {"blank ahk", blankAhk, " \r\n\t ", false},
        {"plugin engine without its body", midiWithoutBody, "", false},
        {"no engine", MakeActionBody("", "text"), "", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // An absent body has no text to ask for, so that row checks only that RunnableActionBody
        // returns null.
        if (row.body) { EXPECT_EQ(row.body->SelectedText(), row.selected); }
        EXPECT_EQ(RunnableActionBody(row.body) != nullptr, row.runnable);
    }
    // Without an engine name the text is dropped; it is not stored under an empty plugin name.
    EXPECT_TRUE(MakeActionBody("", "text").plugin_bodies.empty());
}

// Inherit takes the global body if there is one, Explicit takes the group's own, and None gives
// null even though both exist. Addresses are compared because the result points at the caller's
// object and not at a copy, so it is valid only as long as that object.
TEST(ActionBodies, GroupReferences) {
    const std::optional<ActionBody> global = MakeActionBody("script", "G");
    ScriptReference inherited;
    ScriptReference explicitOwn{ScriptReferenceMode::Explicit, MakeActionBody("ahk", "own")};
    ScriptReference explicitWithoutEngine{ScriptReferenceMode::Explicit, MakeActionBody("script", "own")};
    // Clears the engine but keeps the text. An explicit reference without an engine resolves to
    // null and does not fall back to the global body.
    explicitWithoutEngine.body.engine.clear();
    ScriptReference none{ScriptReferenceMode::None, MakeActionBody("ahk", "own")};
    EXPECT_EQ(ResolveGroupScriptBody(inherited, global), &*global);
    EXPECT_EQ(ResolveGroupScriptBody(inherited, std::nullopt), nullptr);
    EXPECT_EQ(ResolveGroupScriptBody(explicitOwn, global), &explicitOwn.body);
    EXPECT_EQ(ResolveGroupScriptBody(explicitWithoutEngine, global), nullptr);
    EXPECT_EQ(ResolveGroupScriptBody(none, global), nullptr);
}

// The action name is "Global_Event_" followed by the kind's name. An issue location puts that name
// in brackets and appends the field, while the rejected value "-5" does not appear in it.
TEST(GlobalEvents, NamesAndLocations) {
    EXPECT_EQ(GlobalEventKindName(GlobalEventKind::NoMatch), "no_match");
    EXPECT_EQ(GlobalEventActionName(GlobalEventKind::HardwareChanged), u"Global_Event_hardware_changed");
    EXPECT_EQ(GlobalEventActionName(GlobalEventKind::Load), u"Global_Event_load");
    const ConfigIssue issue(GlobalEventLocation(GlobalEventKind::WheelVertical), ConfigIssueCode::InvalidValue,
                            "wheel_throttle_ms", "-5");
    EXPECT_EQ(FormatIssueLocation(issue), "global_events['wheel_vertical'].wheel_throttle_ms");
}

}  // namespace
}  // namespace vn::config
