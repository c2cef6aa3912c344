/*
 * Checks the hotkey that stops all actions in its default form, as written to TOML and as read
 * back. The writer stores an enabled hotkey as a table with key and modifiers, and a disabled one
 * as plain false. The reader accepts both forms, fills a hotkey passed in by the caller and adds
 * whatever it rejects to an issue list.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/StopAllActionsHotkey.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

TEST(StopAllActionsHotkey, DefaultIsCtrlShiftAltF9) {
    const StopAllActionsHotkey hotkey;
    EXPECT_TRUE(hotkey.enabled);
    // The three modifier bits together; the Writing test shows the same value as 'ctrl', 'shift',
    // 'alt'.
    EXPECT_EQ(hotkey.hotkey.modifiers, 0x7);
    EXPECT_EQ(hotkey.hotkey.key, 0x78u);
    EXPECT_EQ(hotkey.hotkey.mode, HotkeyMode::Registered);
    EXPECT_TRUE(hotkey.hotkey.consume_final_key);
    EXPECT_EQ(hotkey.hotkey.modifier_handling, ModifierHandling::ReleaseAndRestore);
}

TEST(StopAllActionsHotkey, Writing) {
    toml::table general;
    WriteStopAllActionsHotkey(general, StopAllActionsHotkey{});
    std::ostringstream printed;
    printed << toml::toml_formatter(general);
    // The text is compared exactly, so key order, quoting and spacing all count. A toml++ table
    // keeps its keys sorted, which puts key before modifiers.
    EXPECT_EQ(printed.str(), "[stop_all_actions_hotkey]\nkey = 'f9'\nmodifiers = [ 'ctrl', 'shift', 'alt' ]");

    StopAllActionsHotkey disabled;
    disabled.enabled = false;
    // Writes into the table that still holds the enabled form, so the old entry has to be
    // replaced. If it stayed, value<bool>() would be empty, which does not equal false.
    WriteStopAllActionsHotkey(general, disabled);
    EXPECT_EQ(general["stop_all_actions_hotkey"].value<bool>(), false);
}

// An unusable key, or one with no modifier or only Shift, leaves the whole hotkey at its default
// and adds an issue. An unknown modifier costs only itself: 'win' with 'wheelup' still gives Win+A
// and one issue. The value true is reported as well, although the hotkey stays enabled.
TEST(StopAllActionsHotkey, Reading) {
    StopAllActionsHotkey ctrlAltDelete;
    ctrlAltDelete.hotkey.modifiers = kModifierCtrl | kModifierAlt;
    ctrlAltDelete.hotkey.key = 0x2E;
    StopAllActionsHotkey winOnly;
    winOnly.hotkey.modifiers = kModifierWin;
    winOnly.hotkey.key = 0x41;
    StopAllActionsHotkey disabled;
    disabled.enabled = false;
    const struct {
        std::string_view toml;
        StopAllActionsHotkey expected;
        // Each text is a number for the kind of issue, then @, the path, = and the value, which
        // some rows leave empty.
        std::vector<std::string> issues;
    } kCases[] = {
        {"other = 1", {}, {}},
        {"stop_all_actions_hotkey = false", disabled, {}},
        {"stop_all_actions_hotkey = 0", disabled, {}},
        {"stop_all_actions_hotkey = true", {}, {"1@general.stop_all_actions_hotkey=true"}},
        {"stop_all_actions_hotkey = 'ctrl+f9'", {}, {"1@general.stop_all_actions_hotkey="}},
        {"stop_all_actions_hotkey = {key = 'Delete', modifiers = ['ctrl', 'alt']}", ctrlAltDelete, {}},
        {"stop_all_actions_hotkey = {key = 'a', modifiers = ['win', 'wheelup']}", winOnly,
         {"5@general.stop_all_actions_hotkey.modifiers="}},
        {"stop_all_actions_hotkey = {key = 'f9', modifiers = ['shift']}", {},
         {"13@general.stop_all_actions_hotkey=shift+f9"}},
        {"stop_all_actions_hotkey = {key = 'f9'}", {}, {"13@general.stop_all_actions_hotkey=f9"}},
        {"stop_all_actions_hotkey = {key = 'f99', modifiers = ['ctrl']}", {},
         {"1@general.stop_all_actions_hotkey.key=f99"}},
        {"stop_all_actions_hotkey = {modifiers = ['ctrl']}", {}, {"1@general.stop_all_actions_hotkey.key="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        StopAllActionsHotkey hotkey;
        ReadStopAllActionsHotkey(ParseToml(row.toml), hotkey, issues);
        EXPECT_EQ(hotkey, row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

TEST(StopAllActionsHotkey, WrittenHotkeyReadsBack) {
    StopAllActionsHotkey hotkey;
    hotkey.hotkey.modifiers = kModifierCtrl | kModifierWin;
    hotkey.hotkey.key = 0xBA;
    toml::table general;
    WriteStopAllActionsHotkey(general, hotkey);
    StopAllActionsHotkey read;
    // Starts disabled, so the test passes only if reading a table also switches the hotkey back
    // on.
    read.enabled = false;
    ConfigIssueList issues;
    ReadStopAllActionsHotkey(general, read, issues);
    EXPECT_EQ(read, hotkey);
    EXPECT_TRUE(issues.empty());
}

}  // namespace
}  // namespace vn::config
