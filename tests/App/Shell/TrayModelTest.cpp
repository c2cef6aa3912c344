/*
 * Checks the decisions behind the tray icon: which state wins, which picture and tooltip go with
 * it, and which menu items are offered. The model works on plain inputs and returns plain values,
 * so no real icon or menu is created. Texts come through a loader function that the caller passes
 * in, which lets the tests use fixed English or a deliberately bad translation. States and menu
 * commands are also handled as numbers, so values outside the known range are tested too.
 */
#include "App/Shell/TrayModel.h"

#include <gtest/gtest.h>

#include "Base/Strings/LocalizedStrings.h"

namespace vn::app {
namespace {

using base::StringId;

std::u16string English(StringId id) { return std::u16string(base::EnglishText(id)); }
// Fixes the language to English, so the expected texts don't depend on the machine's settings.
const TrayTextLoader kEnglish = [](StringId id) { return English(id); };

TEST(TrayModel, StatePriority) {
    const struct {
        const char* name;
        TrayStateInputs inputs;
        TrayState expected;
        int icon;
    } kRows[] = {
        {"active", {}, TrayState::Active, 200},
        {"Safe Mode wins over everything", {true, 1, true, true, true, true}, TrayState::SafeMode, 203},
        {"disabled by the user and training", {false, 1, false, true, false, false}, TrayState::Disabled, 203},
        {"suspended by a group and recording", {false, 2, true, false, false, false}, TrayState::Disabled, 203},
        {"next press let through counts as enabled", {false, 3, false, false, false, false}, TrayState::Active, 200},
        {"recording before training", {false, 0, true, true, true, true}, TrayState::RecordingMacro, 201},
        {"training before Global Actions off", {false, 0, false, true, true, true}, TrayState::Training, 202},
        {"Global Actions off before the notice", {false, 0, false, false, true, true}, TrayState::GlobalActionsOff, 202},
        {"no Global Actions for the foreground", {false, 0, false, false, false, true}, TrayState::NoGlobalActions, 202},
    };
    // From the recording row down, each row clears the flag that won in the row before and leaves
    // the lower ones set, which proves the order one pair at a time. An enabled state of 1 or 2
    // gives Disabled, but 3 counts as enabled and falls through to Active. Several states share a
    // picture, so the state is checked apart from the icon.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const TrayState state = ChooseTrayState(row.inputs);
        EXPECT_EQ(state, row.expected);
        EXPECT_EQ(TrayStateIcon(static_cast<std::uint32_t>(state)), row.icon);
    }
    EXPECT_EQ(TrayStateIcon(42), 200);  // an unknown state pictures as active
}

TEST(TrayModel, Tooltips) {
    // Long enough to force the cut: the fixed text before the name takes 28 units, so 99 of the
    // 200 letters remain in a tooltip of 127.
    const std::u16string longName(200, u'g');
    const struct {
        const char* name;
        std::uint32_t state;
        std::u16string text;
        bool password;
        bool keepAwake;
        std::u16string expected;
    } kRows[] = {
        {"active", 0, u"", false, false, u"v.n - active"},
        {"unknown state shows active", 9, u"", false, false, u"v.n - active"},
        {"disabled without reason", 3, u"", false, false, u"v.n - disabled"},
        {"suspended with reason", 3, u"Games", false, false, u"v.n - auto-disabled (Games)"},
        {"training", 4, u"", false, false, u"v.n - training mode"},
        {"recording", 5, u"", false, false, u"v.n - recording macro"},
        {"Safe Mode", 6, u"", false, false, u"v.n - Safe Mode (restart to resume normal operation)"},
        {"Global Actions disabled", 7, u"", false, false, u"v.n - Global Actions disabled"},
        {"no Global Actions, cut at 127", 8, longName, false, false,
         (u"v.n - no Global Actions for " + longName).substr(0, 127)},
        {"keep-awake wraps the active text", 0, u"", false, true, u"v.n - active\nKeeping the computer awake"},
        {"password overlay replaces the state text", 3, u"Games", true, false, u"v.n - applying password..."},
        {"password overlay with keep-awake", 3, u"", true, true, u"v.n - applying password...\nKeeping the computer awake"},
        {"keep-awake after a long name is cut at 127", 8, longName, false, true,
         ((u"v.n - no Global Actions for " + longName).substr(0, 127) + u"\nKeeping the computer awake").substr(0, 127)},
    };
    // The state text is cut to 127 units before the keep-awake line is added, and the whole is cut
    // again. After the long name nothing of that line is left, so the last row expects the same
    // text as the long name without keep-awake. A password operation replaces the state text,
    // reason included, but keeps the keep-awake line.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::u16string tooltip = TrayTooltipText(row.state, row.text, row.password, row.keepAwake, kEnglish);
        EXPECT_EQ(tooltip, row.expected);
        EXPECT_LE(tooltip.size(), kTrayTooltipUnits);
    }
}

TEST(TrayModel, ATranslationWithoutItsArgumentFallsBackToEnglish) {
    const TrayTextLoader broken = [](StringId id) {
        // Asks for three values where the tooltip supplies one, the reason. Only this text is
        // broken; the others stay English.
        return id == StringId::TrayTooltipAutoDisabled ? std::u16string(u"%s %s %d") : English(id);
    };
    EXPECT_EQ(TrayTooltipText(3, u"Games", false, false, broken), u"v.n - auto-disabled (Games)");
    // A text with a percent sign inside the argument is inserted as it is, never read as a conversion.
    EXPECT_EQ(TrayTooltipText(8, u"100%s", false, false, kEnglish), u"v.n - no Global Actions for 100%s");
}

// Flattens the menu into numbers so that one comparison covers content and order. Command ids
// start at 40001, so 0 for a separator, 1 for the start of a submenu and 2 for its end can't be
// mistaken for a command.
std::vector<std::uint32_t> Commands(const std::vector<TrayMenuItem>& items) {
    std::vector<std::uint32_t> commands;
    for (const TrayMenuItem& item : items) {
        switch (item.kind) {
            case TrayMenuItemKind::Command: commands.push_back(item.command); break;
            case TrayMenuItemKind::Separator: commands.push_back(0); break;
            case TrayMenuItemKind::SubmenuBegin: commands.push_back(1); break;
            case TrayMenuItemKind::SubmenuEnd: commands.push_back(2); break;
        }
    }
    return commands;
}

// The result points into `items`, so callers keep the menu in a local variable while they use it.
// It is null when the command is missing, and the tests dereference it without a check, so they
// may only ask for items that their inputs put in the menu.
const TrayMenuItem* Find(const std::vector<TrayMenuItem>& items, TrayCommand command) {
    for (const TrayMenuItem& item : items)
        if (item.kind == TrayMenuItemKind::Command && item.command == static_cast<std::uint32_t>(command)) return &item;
    return nullptr;
}

TEST(TrayModel, MenuItemsInOrder) {
    TrayMenuInputs inputs;
    inputs.hasGlobalGroup = true;
    inputs.globalGroupEnabled = true;
    inputs.hiddenWindowsRecorded = true;
    inputs.profiles = {{u"Work", false}, {u"Home", true}};
    inputs.noProfileActive = false;
    inputs.passwordItemAvailable = true;
    const auto items = BuildTrayMenu(inputs, kEnglish);
    // Every optional part is switched on here. Compared with the smallest menu in MenuVariants,
    // the inputs add 40013 for the global group, 40015 for hidden windows, 40009 for the password,
    // and 40011 with the profile ids and two separators inside the submenu. A profile's id is
    // 40100 plus its position in the list.
    EXPECT_EQ(Commands(items), (std::vector<std::uint32_t>{40001, 40013, 0, 40007, 40008, 40015, 0, 1, 40011, 0, 40100,
                                                           40101, 0, 40014, 2, 0, 40004, 40005, 40009, 40016, 0, 40002}));
    EXPECT_TRUE(Find(items, TrayCommand::ToggleEnabled)->checked);
    EXPECT_FALSE(Find(items, TrayCommand::ToggleEnabled)->greyed);
    EXPECT_TRUE(Find(items, TrayCommand::ToggleGlobalActions)->checked);
    EXPECT_EQ(Find(items, TrayCommand::Password)->text, u"Set Password...");
    EXPECT_FALSE(Find(items, TrayCommand::NoProfile)->checked);
    // Position 11 is the second profile, counting separators and the submenu start as items;
    // position 7 is the submenu start, which carries its title.
    EXPECT_EQ(items[11].text, u"Home");
    EXPECT_TRUE(items[11].checked);
    EXPECT_EQ(items[7].text, u"Profile");
}

TEST(TrayModel, MenuVariants) {
    {
        SCOPED_TRACE("Safe Mode: Enabled greyed and unchecked, Global Actions greyed");
        TrayMenuInputs inputs;
        inputs.safeMode = true;
        inputs.hasGlobalGroup = true;
        const auto items = BuildTrayMenu(inputs, kEnglish);
        EXPECT_TRUE(Find(items, TrayCommand::ToggleEnabled)->greyed);
        // The enabled state is left at its default, which MenuItemsInOrder shows as checked, so
        // safe mode alone removes the check.
        EXPECT_FALSE(Find(items, TrayCommand::ToggleEnabled)->checked);
        EXPECT_TRUE(Find(items, TrayCommand::ToggleGlobalActions)->greyed);
    }
    {
        SCOPED_TRACE("disabled: no check; no global group, no hidden windows, no profiles, no password item");
        TrayMenuInputs inputs;
        // The value for a suspension by a group. The toggle is unchecked just as it would be after
        // the user's own switch.
        inputs.enabledState = 2;
        const auto items = BuildTrayMenu(inputs, kEnglish);
        EXPECT_FALSE(Find(items, TrayCommand::ToggleEnabled)->checked);
        // With no profiles the submenu stays, holding only 40014, and the separators that would
        // surround the profile list go too.
        EXPECT_EQ(Commands(items),
                  (std::vector<std::uint32_t>{40001, 0, 40007, 40008, 0, 1, 40014, 2, 0, 40004, 40005, 40016, 0, 40002}));
    }
    {
        SCOPED_TRACE("configuration window editing: the other Global Actions text, greyed");
        TrayMenuInputs inputs;
        inputs.hasGlobalGroup = true;
        inputs.configWindowEditing = true;
        const auto items = BuildTrayMenu(inputs, kEnglish);
        // The item stays in the menu with a text that gives the reason, rather than disappearing
        // while the configuration window is editing.
        EXPECT_EQ(Find(items, TrayCommand::ToggleGlobalActions)->text, u"Global Actions (configuration window open)");
        EXPECT_TRUE(Find(items, TrayCommand::ToggleGlobalActions)->greyed);
    }
    {
        SCOPED_TRACE("protected file with an operation running: Change Password greyed");
        TrayMenuInputs inputs;
        inputs.passwordItemAvailable = true;
        inputs.configProtected = true;
        inputs.passwordOperationRunning = true;
        const auto items = BuildTrayMenu(inputs, kEnglish);
        // The protected file changes the wording from Set to Change, and the running operation
        // greys the item, so the two inputs act separately.
        EXPECT_EQ(Find(items, TrayCommand::Password)->text, u"Change Password...");
        EXPECT_TRUE(Find(items, TrayCommand::Password)->greyed);
    }
    {
        SCOPED_TRACE("no submenu: the Profile entry and its separator are left out");
        TrayMenuInputs inputs;
        // Differs from an empty profile list, which keeps the submenu. One separator goes with it,
        // so that two don't end up side by side.
        inputs.profileSubmenuAvailable = false;
        EXPECT_EQ(Commands(BuildTrayMenu(inputs, kEnglish)),
                  (std::vector<std::uint32_t>{40001, 0, 40007, 40008, 0, 40004, 40005, 40016, 0, 40002}));
    }
}

TEST(TrayModel, SeventyProfilesGiveSixtyFourItems) {
    TrayMenuInputs inputs;
    // Six more than the menu takes. The ids show that the limit cuts the list short and leaves no
    // gaps: 40100 to 40163 are 64 values.
    for (int i = 0; i < 70; ++i) inputs.profiles.push_back({u"p", false});
    const auto items = BuildTrayMenu(inputs, kEnglish);
    std::vector<std::uint32_t> profileCommands;
    // TrayProfileIndex gives a negative number for an id outside the profile range, which filters
    // out the ordinary commands.
    for (const TrayMenuItem& item : items)
        if (TrayProfileIndex(item.command) >= 0 && item.kind == TrayMenuItemKind::Command)
            profileCommands.push_back(item.command);
    ASSERT_EQ(profileCommands.size(), 64u);
    EXPECT_EQ(profileCommands.front(), 40100u);
    EXPECT_EQ(profileCommands.back(), 40163u);
    EXPECT_EQ(TrayProfileIndex(40163), 63);
    // One past each end of the range must give -1, so that a neighbouring id can't be taken for a
    // profile.
    EXPECT_EQ(TrayProfileIndex(40164), -1);
    EXPECT_EQ(TrayProfileIndex(40099), -1);
}

TEST(TrayModel, RightToLeftLayoutsOpenTheMenuMirrored) {
    EXPECT_TRUE(TrayMenuOpensRightToLeft(1));   // Arabic, Hebrew
    EXPECT_FALSE(TrayMenuOpensRightToLeft(0));  // left to right
    EXPECT_FALSE(TrayMenuOpensRightToLeft(2));  // vertical layouts open as usual
    // Only the value 1 mirrors the menu, so a test for any nonzero value would be wrong.
    EXPECT_FALSE(TrayMenuOpensRightToLeft(3));
}

// Switching goes by whether the state counts as enabled: 1 and 2 go back to 0, and the others
// become 1. State 3 counts as enabled, as in StatePriority, so it is switched off, and the unknown
// 7 is treated the same way.
TEST(TrayModel, ToggleEnabled) {
    const std::uint32_t kRows[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {7, 1}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(ToggledEnabledState(row[0]), row[1]);
    }
}

}  // namespace
}  // namespace vn::app
