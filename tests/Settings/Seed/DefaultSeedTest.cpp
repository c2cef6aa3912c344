// Merging the default seed into default and hand-built configurations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Settings/Seed/SeedTables.h"
#include "Settings/Seed/SeedTestSupport.h"

namespace vn::config {
namespace {

using testing::EnglishSeedText;
using testing::SeededDefaults;

// Returns the first group with this id as a pointer into settings, or null when there is none. The
// pointer holds only until the group list changes. Where two groups share an id, the later one has
// to be reached by its index.
const ApplicationGroup* FindGroup(const Settings& settings, std::string_view id) {
    for (const ApplicationGroup& group : settings.application_groups)
        if (group.id == id) return &group;
    return nullptr;
}

// Goes through the groups in order and returns the first action with this id, whichever group
// holds it, or null. A check can so find an action without knowing where the merge put it.
const Action* FindAction(const Settings& settings, std::string_view id) {
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions)
            if (action.id == id) return &action;
    return nullptr;
}

// The user's own actions count along with the seeded ones, so a row that adds one action of its
// own has to include it in the expected sum.
std::size_t CountActions(const Settings& settings) {
    std::size_t count = 0;
    for (const ApplicationGroup& group : settings.application_groups) count += group.actions.size();
    return count;
}

// Keeps the order of the group, so comparing the result with a list checks positions as well as
// ids.
std::vector<std::string> ActionIds(const ApplicationGroup& group) {
    std::vector<std::string> ids;
    for (const Action& action : group.actions) ids.push_back(action.id);
    return ids;
}

// The group is global only if isGlobal says so. The id has no say in it, and one row below relies
// on that by passing seed-group-global with false.
ApplicationGroup UserGroup(std::string id, bool isGlobal = false) {
    ApplicationGroup group;
    group.id = std::move(id);
    group.name = "mine";
    group.is_global = isGlobal;
    return group;
}

// The name "mine" marks the action as the user's: a check that still finds it after the merge
// knows that the seed has not overwritten the action.
Action UserAction(std::string id, Trigger trigger) {
    Action action;
    action.id = std::move(id);
    action.name = "mine";
    action.triggers.push_back(std::move(trigger));
    return action;
}

// Appends a group of the user's holding one action.
void AddUserGroup(Settings& settings, std::string id, bool isGlobal, Action action) {
    // The group has to be appended first, because the next line reaches it through back().
    settings.application_groups.push_back(UserGroup(std::move(id), isGlobal));
    settings.application_groups.back().actions.push_back(std::move(action));
}

// The short form makes a group that is not global, so the rows using it show how the merge treats
// items that lie outside the global group.
void AddUserGroup(Settings& settings, std::string id, Action action) {
    AddUserGroup(settings, std::move(id), false, std::move(action));
}

// The type is set along with the pattern, since the pattern alone would leave the trigger at its
// default type.
Trigger TextExpansion(std::string pattern) {
    Trigger trigger;
    trigger.type = TriggerType::TextExpansion;
    trigger.text_expansion.pattern = std::move(pattern);
    return trigger;
}

// The mode is a parameter and consume_final_key is false, whereas the seed's own hotkey is
// Registered and consumes its final key. When such a trigger clashes with the seed's, the clash
// therefore rests on modifiers and key and not on the whole hotkey being equal.
Trigger Hotkey(ModifierBits modifiers, std::uint32_t key, HotkeyMode mode) {
    Trigger trigger;
    trigger.type = TriggerType::Hotkey;
    trigger.hotkey.modifiers = modifiers;
    trigger.hotkey.key = key;
    trigger.hotkey.mode = mode;
    trigger.hotkey.consume_final_key = false;
    return trigger;
}

// A text source that is the English one except for the shrug's abbreviation, the text with the
// value 50, which it returns empty.
std::string EnglishWithout50(DefaultSeedText value) {
    return value == DefaultSeedText::ShrugAbbreviation ? std::string() : EnglishSeedText(value);
}

// Each row prepares fresh settings, merges the seed once, compares the number of added items and
// then runs its own check. The number counts gestures, groups and actions together: untouched
// defaults receive 29 + 14 + 97 = 140, and each item that is already there or is held back lowers
// it by one.
TEST(DefaultSeed, MergesByTheRulesForEachStartingPoint) {
    // The order is that of the seed's group table and is compared as it stands. A later row also
    // builds its expected list from it, so a new seed group has to be entered here at its place.
    const std::vector<std::string> kAllGroups = {
        "seed-group-remote-desktop", "seed-group-virtual-machines", "seed-group-desktop", "seed-group-explorer",
        "seed-group-browsers", "seed-app-excel", "seed-app-word", "seed-app-powerpoint", "seed-app-outlook",
        "seed-app-vscode", "seed-app-acrobat", "seed-app-photoshop", "seed-app-illustrator", "seed-group-global"};
    // prepare runs before the merge, seedVersion and text go into the merge, added is the expected
    // return value, and check sees the settings afterwards.
    const struct {
        const char* name;
        std::function<void(Settings&)> prepare;
        std::uint32_t seedVersion;
        SeedTextSource text;
        std::size_t added;
        std::function<void(const Settings&)> check;
    } kRows[] = {
        {"default settings receive everything", [](Settings&) {}, 0, EnglishSeedText, 140,
         [&](const Settings& s) {
             EXPECT_EQ(s.gestures.size(), 29u);
             std::vector<std::string> ids;
             for (const auto& g : s.application_groups) ids.push_back(g.id);
             EXPECT_EQ(ids, kAllGroups);
             EXPECT_EQ(CountActions(s), 97u);
             EXPECT_EQ(FindGroup(s, "seed-group-global")->actions.size(), 23u);
             EXPECT_EQ(FindGroup(s, "seed-group-desktop")->actions.size(), 8u);
             // Two groups are created although no seed action belongs to them, so an empty group
             // in the result is intended and must not be dropped by the merge.
             EXPECT_TRUE(FindGroup(s, "seed-group-remote-desktop")->actions.empty());
             EXPECT_TRUE(FindGroup(s, "seed-group-virtual-machines")->actions.empty());
         }},
        {"a seeded configuration with version 0 gets nothing again", [](Settings& s) { s = SeededDefaults(); }, 0,
         EnglishSeedText, 0, [](const Settings& s) { EXPECT_EQ(s, SeededDefaults()); }},
        {"a seeded configuration with version 1 gets nothing again", [](Settings& s) { s = SeededDefaults(); }, 1,
         EnglishSeedText, 0, [](const Settings& s) { EXPECT_EQ(s, SeededDefaults()); }},
        {"seed version 1 skips every item of an empty configuration", [](Settings&) {}, 1, EnglishSeedText, 0,
         [](const Settings& s) {
             // The seed's items carry version 1, so a configuration that already stands at 1
             // receives none of them. Items that a user has deleted therefore do not come back,
             // even if everything is gone.
             EXPECT_TRUE(s.gestures.empty());
             EXPECT_TRUE(s.application_groups.empty());
         }},
        {"an existing seed-action-copy in a non-global group keeps the seed's out",
         [](Settings& s) { AddUserGroup(s, "notes", UserAction("seed-action-copy", TextExpansion(";cp"))); }, 0,
         EnglishSeedText, 139,
         [](const Settings& s) {
             // The id is looked for in all groups, not just in the one the seed would use. The
             // global group gets 23 - 1 = 22 actions, and the user's action stays in its own group
             // under its own name.
             EXPECT_EQ(FindGroup(s, "seed-group-global")->actions.size(), 22u);
             EXPECT_EQ(FindAction(s, "seed-action-copy")->name, "mine");
             EXPECT_NE(FindAction(s, "seed-action-paste"), nullptr);
         }},
        {"an existing seed-action-copy in the global group keeps the seed's out",
         [](Settings& s) { AddUserGroup(s, "everywhere", true, UserAction("seed-action-copy", TextExpansion(";cp"))); },
         0, EnglishSeedText, 29 + 13 + 96,
         [](const Settings& s) {
             // The user's global group takes the place of the seed's, so 13 groups are added
             // instead of 14. It ends up with its own copy action and the 22 others, 23 in all.
             EXPECT_EQ(s.application_groups[0].actions.size(), 23u);
             EXPECT_EQ(s.application_groups[0].actions[0].name, "mine");
         }},
        {"a user's global group with its own id receives the 23 global actions after its own",
         [](Settings& s) { AddUserGroup(s, "everywhere", true, UserAction("first", TextExpansion(";first"))); }, 0,
         EnglishSeedText, 29 + 13 + 97,
         [](const Settings& s) {
             // An existing global group is recognized by its flag whatever its id, and no second
             // one is created beside it.
             EXPECT_EQ(FindGroup(s, "seed-group-global"), nullptr);
             ASSERT_EQ(s.application_groups.size(), 14u);
             const auto& mine = s.application_groups[0];
             // One action of the user's and 23 from the seed make 24. The count is asserted before
             // the last index, 23, is read.
             ASSERT_EQ(mine.actions.size(), 24u);
             EXPECT_EQ(mine.actions[0].id, "first");
             EXPECT_EQ(mine.actions[1].id, "seed-action-copy");
             EXPECT_EQ(mine.actions[23].id, "seed-action-shrug");
         }},
        {"a seed-group-global without is_global is not the global group",
         [](Settings& s) { s.application_groups.push_back(UserGroup("seed-group-global", false)); }, 0, EnglishSeedText,
         140,
         [](const Settings& s) {
             // The user's group and all 14 of the seed's make 15, two of them with the same id.
             // The checks go by index, because FindGroup would return the user's group, which
             // comes first.
             ASSERT_EQ(s.application_groups.size(), 15u);
             EXPECT_TRUE(s.application_groups[0].actions.empty());
             EXPECT_EQ(s.application_groups[14].id, "seed-group-global");
             EXPECT_TRUE(s.application_groups[14].is_global);
             EXPECT_EQ(s.application_groups[14].actions.size(), 23u);
         }},
        {"a Ctrl+Shift+Alt+O hotkey anywhere drops only the seed's hotkey",
         [](Settings& s) {
             const ModifierBits ctrlShiftAlt = kModifierCtrl | kModifierShift | kModifierAlt;
             // The group is not global and the mode differs from the seed's, yet the hotkey still
             // counts as taken.
             AddUserGroup(s, "notes", UserAction("open", Hotkey(ctrlShiftAlt, 0x4F, HotkeyMode::Unregistered)));
         },
         0, EnglishSeedText, 140,
         [](const Settings& s) {
             // The action itself is added all the same, which is why the row still expects 140.
             // Without its hotkey the gesture trigger moves from second place to first and is the
             // only one left.
             const Action* action = FindAction(s, "seed-action-open-settings");
             ASSERT_NE(action, nullptr);
             ASSERT_EQ(action->triggers.size(), 1u);
             EXPECT_EQ(action->triggers[0], MakeGestureTrigger("seed-gesture-triangle"));
         }},
        {"another hotkey on O does not clash",
         [](Settings& s) {
             // The key is the same but Alt is absent from the modifiers, so the combination is a
             // different one and the seed's action keeps both its hotkey and its gesture.
             AddUserGroup(s, "notes",
                          UserAction("open", Hotkey(kModifierCtrl | kModifierShift, 0x4F, HotkeyMode::Registered)));
         },
         0, EnglishSeedText, 140,
         [](const Settings& s) { EXPECT_EQ(FindAction(s, "seed-action-open-settings")->triggers.size(), 2u); }},
        {"a ;shrug abbreviation keeps the shrug action out",
         [](Settings& s) { AddUserGroup(s, "notes", UserAction("mine", TextExpansion(";shrug"))); }, 0, EnglishSeedText,
         139,  // everything but the shrug
         [](const Settings& s) {
             // Here the whole action is left out and not just a trigger, because the abbreviation
             // is the only trigger it has. The user's own action and the other 96 remain.
             EXPECT_EQ(FindAction(s, "seed-action-shrug"), nullptr);
             EXPECT_EQ(CountActions(s), 1u + 96u);
         }},
        {"an abbreviation differing only in case is no clash",
         [](Settings& s) { AddUserGroup(s, "notes", UserAction("mine", TextExpansion(";SHRUG"))); }, 0, EnglishSeedText,
         140,
         [](const Settings& s) {
             // Abbreviations are compared by exact case, so ;SHRUG and ;shrug stand side by side
             // and the seed's pattern is taken over unchanged.
             const Action* shrug = FindAction(s, "seed-action-shrug");
             ASSERT_NE(shrug, nullptr);
             EXPECT_EQ(shrug->triggers[0].text_expansion.pattern, ";shrug");
         }},
        {"an empty text 50 keeps the shrug action out", [](Settings&) {}, 0, EnglishWithout50, 139,
         [](const Settings& s) { EXPECT_EQ(FindAction(s, "seed-action-shrug"), nullptr); }},
        {"empty texts leave names and category empty", [](Settings&) {}, 0,
         [](DefaultSeedText) { return std::string(); }, 139,
         [](const Settings& s) {
             // An empty name or category is no reason to leave an item out. The row expects 139
             // and not 140 only because the shrug's abbreviation is empty as well.
             EXPECT_EQ(s.gestures[0].name, "");
             EXPECT_EQ(s.application_groups[0].name, "");
             EXPECT_EQ(FindAction(s, "seed-action-copy")->name, "");
             EXPECT_EQ(FindAction(s, "seed-action-copy")->category, "");
         }},
        {"new groups follow the user's, new actions follow those of their group",
         [](Settings& s) {
             s.application_groups.push_back(UserGroup("first"));
             // The user already has the Excel group, so the merge creates 13 groups and puts the
             // seed's Excel actions into this one.
             AddUserGroup(s, "seed-app-excel", UserAction("mine", TextExpansion(";xl")));
         },
         0, EnglishSeedText, 29 + 13 + 97,
         [&](const Settings& s) {
             std::vector<std::string> ids;
             for (const auto& g : s.application_groups) ids.push_back(g.id);
             // The user's two groups keep their places at the front. The seed's follow in table
             // order with Excel skipped, as it is already there, which makes 2 + 13 = 15 ids.
             std::vector<std::string> expected = {"first", "seed-app-excel"};
             for (const auto& id : kAllGroups)
                 if (id != "seed-app-excel") expected.push_back(id);
             EXPECT_EQ(ids, expected);
             // The user's action stays first, and the seven from the seed are appended in the
             // order of their table.
             EXPECT_EQ(ActionIds(s.application_groups[1]),
                       (std::vector<std::string>{"mine", "seed-action-excel-previous-sheet",
                                                 "seed-action-excel-next-sheet", "seed-action-excel-first-cell",
                                                 "seed-action-excel-last-cell", "seed-action-excel-insert-sheet",
                                                 "seed-action-excel-recalculate", "seed-action-excel-edit-cell"}));
         }},
        {"a gesture the user defined under a seed id is kept as it is",
         [](Settings& s) {
             s.gestures.push_back({"seed-gesture-up", "my up", {{{0, 9}, {0, 0}}}, {}});
         },
         0, EnglishSeedText, 139,
         [](const Settings& s) {
             // The user's gesture and the 28 others make 29, so it is neither doubled nor
             // replaced. The number added is 28 + 14 + 97 = 139.
             EXPECT_EQ(s.gestures.size(), 29u);
             EXPECT_EQ(s.gestures[0].name, "my up");
             EXPECT_NE(FindAction(s, "seed-action-copy"), nullptr);  // its gesture exists, so it is added
         }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        Settings settings;
        row.prepare(settings);
        EXPECT_EQ(ApplyDefaultSeed(settings, row.seedVersion, row.text), row.added);
        // The version is written in every row, even when nothing was added, so a merge run later
        // with that version adds nothing.
        EXPECT_EQ(settings.general.seed_version, std::optional<std::uint32_t>(1));
        row.check(settings);
    }
}

// Looks at the merged items themselves and not at their number: the texts must have been filled in
// from the text source, and flags, bodies and triggers carried over from the tables.
TEST(DefaultSeed, SeededItemsCarryTheirTextsBodiesAndTriggers) {
    const Settings settings = SeededDefaults();
    const GestureDefinition& up = settings.gestures[0];
    EXPECT_EQ(up.id, "seed-gesture-up");
    EXPECT_EQ(up.name, "Up");
    EXPECT_TRUE(up.multi_point_patterns.empty());

    const ApplicationGroup& excel = *FindGroup(settings, "seed-app-excel");
    EXPECT_EQ(excel.name, "Microsoft Excel");
    // The group table holds the match mode as the number 1. After the merge it has to appear as
    // this enumerator.
    EXPECT_EQ(excel.qualifier_match_mode, QualifierMatchMode::Any);
    EXPECT_TRUE(excel.enabled && excel.bubble_up_to_global && excel.gestures_enabled && excel.hotkeys_enabled &&
                excel.mouse_buttons_draw);
    EXPECT_TRUE(FindGroup(settings, "seed-group-remote-desktop")->is_ignored);

    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions) {
            SCOPED_TRACE(action.id);
            EXPECT_EQ(action.category, "Examples");
            EXPECT_TRUE(action.enabled);
            EXPECT_TRUE(action.note.empty());
            EXPECT_TRUE(action.profile_ids.empty());
            // The desktop actions have no steps document, and their body must stay entirely at its
            // default. A body with the steps engine and an empty document would fail here.
            if (group.id == "seed-group-desktop") {
                EXPECT_EQ(action.body, ActionBody{});
            } else {
                EXPECT_EQ(action.body.engine, "steps");
                EXPECT_FALSE(action.body.steps_body.empty());
            }
        }

    // Several rows share one English name, such as the two Refresh actions. They differ only by
    // id, which is why the lookup goes by id and not by name.
    const struct {
        std::string_view id, englishName;
    } kNames[] = {
        {"seed-action-copy", "Copy"},
        {"seed-action-explorer-refresh", "Refresh"},
        {"seed-action-browser-refresh", "Refresh"},
        {"seed-action-explorer-new-tab", "New tab"},
        {"seed-action-browser-new-tab", "New tab"},
        {"seed-action-photoshop-actual-size", "Actual size"},
        {"seed-action-illustrator-actual-size", "Actual size"},
        {"seed-action-parent-folder", "Go to parent folder"},
        {"seed-action-desktop-ignore-topmost", "Block always on top"},
        {"seed-action-illustrator-outline", "Switch between outline and preview"},
        {"seed-action-outlook-send-receive", "Send/receive all folders"},
        {"seed-action-shrug", "Type a shrug"},
    };
    // The lookup result is used without a null check, so an id entered above has to exist in the
    // seed.
    for (const auto& row : kNames) EXPECT_EQ(FindAction(settings, row.id)->name, row.englishName) << row.id;

    const Action& shrug = *FindAction(settings, "seed-action-shrug");
    ASSERT_EQ(shrug.triggers.size(), 1u);
    // The action table leaves this pattern empty. The merge fills it with the ShrugAbbreviation
    // text, so the abbreviation can differ by language.
    EXPECT_EQ(shrug.triggers[0].text_expansion.pattern, ";shrug");
    EXPECT_NE(shrug.body.steps_body.find("KeyboardTypeText"), std::string::npos);
}

}  // namespace
}  // namespace vn::config
