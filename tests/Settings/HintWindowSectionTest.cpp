/*
 * Checks the hint window and display message sections, and the migration of legacy owner keys that
 * spans several tables. Section readers fill an existing record, add issues for refused values and
 * set a rewrite flag when the table is not in its complete present form. Fonts have two layouts: a
 * table for each of three lines, or five flat keys that are spread over the lines when no line
 * table is there. Writers produce only the line tables, so reading and then writing converts the
 * older layout. The migration tests use ReadSettings, because the keys involved belong to
 * different sections.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/PresentationSections.h"
#include "Settings/Settings.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// The written default table with the row's keys laid over it and the named keys taken out, so that a
// row changes only what it names and every other key is present.
toml::table Overlay(const toml::table& base, std::string_view overlay, const std::vector<std::string_view>& erased) {
    toml::table table = base;
    // Erasing comes before the overlay, so a key named in both ends up present with the overlay's
    // value. The row that removes all three line tables and adds back group_label depends on this
    // order.
    for (const std::string_view key : erased) table.erase(key);
    const toml::table extra = ParseToml(overlay);
    for (const auto& [key, value] : extra) table.insert_or_assign(key.str(), value);
    return table;
}

// Flat font keys are looked at only when none of these tables exists. A row about flat keys has to
// erase all three, as the default table contains them.
const std::vector<std::string_view> kNoLabels = {"group_label", "action_label", "note_label"};

HintLabelFont Font(std::u16string family, std::uint32_t size, bool bold, bool italic, ColorArgb color) {
    return HintLabelFont{std::move(family), size, bold, italic, color};
}

// Rows differ from a complete table by the keys they add or erase. A refused or unusable value
// keeps the default of that field. The names match in exact letter case, and opacity is brought
// into the range 0.05 to 1.0 silently, while nan, infinity and the huge integer leave it alone.
TEST(HintWindowSection, Reading) {
    const toml::table base = WriteHintWindow(HintWindowSettings{});
    const struct {
        std::string_view name;
        std::string_view overlay;
        // Keys to take out of the default table, for rows about what happens when a key is absent.
        std::vector<std::string_view> erased;
        void (*expect)(HintWindowSettings&);
        std::vector<std::string> issues;
        // Expected to be true for a missing key, for a line that is not a table and for flat font
        // keys. A value that is merely bad, such as position = 'Custom', does not ask for a
        // rewrite.
        bool rewrite;
    } kCases[] = {
        {"written defaults", "", {}, [](HintWindowSettings&) {}, {}, false},
        {"enabled as integer", "enabled = 0", {}, [](HintWindowSettings& h) { h.enabled = false; }, {}, false},
        {"enabled as float keeps", "enabled = 0.0", {}, [](HintWindowSettings&) {}, {}, false},
        {"enabled missing", "", {"enabled"}, [](HintWindowSettings&) {}, {}, true},
        {"position custom", "position = 'custom'", {}, [](HintWindowSettings& h) { h.position = HintPosition::Custom; }, {}, false},
        {"position bottom_right", "position = 'bottom_right'", {},
         [](HintWindowSettings& h) { h.position = HintPosition::BottomRight; }, {}, false},
        {"position letter case", "position = 'Custom'", {}, [](HintWindowSettings&) {}, {"1@hint_window.position=Custom"}, false},
        {"position as integer", "position = 10", {}, [](HintWindowSettings&) {}, {}, false},
        {"position missing", "", {"position"}, [](HintWindowSettings&) {}, {}, true},
        {"monitor primary", "monitor = 'primary_monitor'", {},
         [](HintWindowSettings& h) { h.monitor = HintMonitor::PrimaryMonitor; }, {}, false},
        {"monitor unknown", "monitor = 'second'", {}, [](HintWindowSettings&) {}, {"1@hint_window.monitor=second"}, false},
        {"signed offsets", "custom_offset_x = -2147483648\ncustom_offset_y = 2147483647\nfollow_cursor_padding_px = -4", {},
         [](HintWindowSettings& h) {
             // Both ends of the signed 32-bit range are accepted, and so is a negative padding. In
             // the next row 2147483648 is refused with an issue, while the fractional 7.5 is
             // passed over without one.
             h.custom_offset_x = INT32_MIN;
             h.custom_offset_y = INT32_MAX;
             h.follow_cursor_padding_px = -4;
         },
         {}, false},
        {"signed out of range", "custom_offset_x = 2147483648\nfollow_cursor_padding_px = 7.5", {},
         [](HintWindowSettings&) {}, {"1@hint_window.custom_offset_x=2147483648"}, false},
        {"opacity 0", "opacity = 0", {}, [](HintWindowSettings& h) { h.opacity = 0.05; }, {}, false},
        {"opacity 2", "opacity = 2", {}, [](HintWindowSettings& h) { h.opacity = 1.0; }, {}, false},
        {"opacity integer 1", "opacity = 1", {}, [](HintWindowSettings& h) { h.opacity = 1.0; }, {}, false},
        {"opacity 0.5", "opacity = 0.5", {}, [](HintWindowSettings& h) { h.opacity = 0.5; }, {}, false},
        {"opacity string", "opacity = '0.5'", {}, [](HintWindowSettings&) {}, {}, false},
        {"opacity huge integer", "opacity = 9007199254740993", {}, [](HintWindowSettings&) {}, {}, false},
        {"opacity nan", "opacity = nan", {}, [](HintWindowSettings&) {}, {"1@hint_window.opacity=nan"}, false},
        {"opacity -inf", "opacity = -inf", {}, [](HintWindowSettings&) {}, {"1@hint_window.opacity=-inf"}, false},
        {"background six digits", "background_color_argb = '#f7f7f4'", {},
         [](HintWindowSettings& h) { h.background_color_argb = 0xFFF7F7F4; }, {}, false},
        {"background eight digits", "background_color_argb = '#80102030'", {},
         [](HintWindowSettings& h) { h.background_color_argb = 0x80102030; }, {}, false},
        {"background without #", "background_color_argb = 'F7F7F5'", {}, [](HintWindowSettings&) {},
         {"1@hint_window.background_color_argb=F7F7F5"}, false},
        {"background as integer", "background_color_argb = 5", {}, [](HintWindowSettings&) {}, {}, false},
        {"background missing", "", {"background_color_argb"}, [](HintWindowSettings&) {}, {}, true},
        {"group line", "group_label = { font_family = 'Arial', font_size_pt = 16, font_bold = true, font_italic = 1, "
                       "text_color_argb = '#10203040' }",
         {},
         [](HintWindowSettings& h) { h.group_label = Font(u"Arial", 16, true, true, 0x10203040); }, {}, false},
        {"note line bad colour",
         "note_label = { font_family = '', font_size_pt = 0, font_bold = false, font_italic = false, "
         "text_color_argb = 'red' }",
         {},
         [](HintWindowSettings& h) {
             // An empty family and a size of 0 are taken as they are. Only the colour is refused,
             // and the rest of the same table is still applied.
             h.note_label.font_family.clear();
             h.note_label.font_size_pt = 0;
         },
         {"1@hint_window.note_label.text_color_argb=red"}, false},
        {"line size out of range",
         "action_label = { font_family = 'A', font_size_pt = -1, font_bold = 'yes', font_italic = false, "
         "text_color_argb = '#FF000000' }",
         {},
         [](HintWindowSettings& h) {
             // The size keeps its default and is reported, while the text 'yes' for font_bold is
             // passed over silently. The keys before and after them still take effect.
             h.action_label.font_family = u"A";
             h.action_label.text_color_argb = 0xFF000000;
         },
         {"1@hint_window.action_label.font_size_pt=-1"}, false},
        {"one line table, flat keys ignored",
         "font_size_pt = 30\nfont_bold = true\ngroup_label = { font_family = 'Arial', font_size_pt = 9, "
         "font_bold = false, font_italic = false, text_color_argb = '#FF000000' }",
         kNoLabels,
         [](HintWindowSettings& h) { h.group_label = Font(u"Arial", 9, false, false, 0xFF000000); }, {}, true},
        {"a line that is no table", "group_label = 'x'", {}, [](HintWindowSettings&) {}, {}, true},
        {"no line table and no flat key", "group_label = 'x'", kNoLabels, [](HintWindowSettings&) {}, {}, true},
        {"flat keys", "font_size_pt = 16\nfont_bold = true", kNoLabels,
         [](HintWindowSettings& h) {
             // One flat size serves all three lines: the group and action lines take it as it is
             // and the note line gets two points less, so 16 gives 14. The lines share the other
             // font values, and those not given stay at their defaults.
             h.group_label = h.action_label = Font(u"Segoe UI", 16, true, false, 0xFF1F1F1F);
             h.note_label = Font(u"Segoe UI", 14, true, false, 0xFF1F1F1F);
         },
         {"7@hint_window="}, true},
        {"flat keys all five",
         "font_family = 'Tahoma'\nfont_size_pt = 10\nfont_bold = 0\nfont_italic = true\ntext_color_argb = '#123456'",
         kNoLabels,
         [](HintWindowSettings& h) {
             // All five flat keys reach every line, with the note line at 10 - 2 = 8. Here 0
             // counts as false for font_bold.
             h.group_label = h.action_label = Font(u"Tahoma", 10, false, true, 0xFF123456);
             h.note_label = Font(u"Tahoma", 8, false, true, 0xFF123456);
         },
         {"7@hint_window="}, true},
        {"flat bad colour comes first", "text_color_argb = '#12'", kNoLabels,
         [](HintWindowSettings& h) {
             h.group_label = h.action_label = Font(u"Segoe UI", 14, false, false, 0xFF1F1F1F);
             h.note_label = Font(u"Segoe UI", 12, false, false, 0xFF1F1F1F);
         },
         {"1@hint_window.text_color_argb=#12", "7@hint_window="}, true},
        {"flat size 2", "font_size_pt = 2", kNoLabels,
         [](HintWindowSettings& h) {
             h.group_label = h.action_label = Font(u"Segoe UI", 2, false, false, 0xFF1F1F1F);
             // The note size has a lower limit of 1: two points less than 2 would be 0.
             h.note_label.font_size_pt = 1;
         },
         {"7@hint_window="}, true},
        {"flat size 3", "font_size_pt = 3", kNoLabels,
         [](HintWindowSettings& h) {
             h.group_label = h.action_label = Font(u"Segoe UI", 3, false, false, 0xFF1F1F1F);
             // Here 3 - 2 gives exactly the lower limit of 1.
             h.note_label.font_size_pt = 1;
         },
         {"7@hint_window="}, true},
        {"flat size 4", "font_size_pt = 4", kNoLabels,
         [](HintWindowSettings& h) {
             h.group_label = h.action_label = Font(u"Segoe UI", 4, false, false, 0xFF1F1F1F);
             // From 4 upwards the plain difference is above the limit, so 4 gives 2.
             h.note_label.font_size_pt = 2;
         },
         {"7@hint_window="}, true},
        {"flat size 0", "font_size_pt = 0", kNoLabels,
         [](HintWindowSettings& h) {
             // The limit applies to the note line alone, so the group and action lines keep the 0.
             h.group_label = h.action_label = Font(u"Segoe UI", 0, false, false, 0xFF1F1F1F);
             // Sizes are unsigned, so a bare 0 - 2 would wrap round to a huge number; the expected
             // size is 1.
             h.note_label.font_size_pt = 1;
         },
         {"7@hint_window="}, true},
        {"timing", "min_evaluation_time_ms = 4294967295\nmin_evaluation_distance_px = -3\nmin_points_before_show = 7\n"
                   "show_delay_ms = 250.0\nkeep_after_release_ms = 2000",
         {},
         [](HintWindowSettings& h) {
             // The top of the unsigned 32-bit range is accepted. The next row has -1 and
             // 4294967296, one past the top, both refused with an issue.
             h.min_evaluation_time_ms = 4294967295u;
             // Unlike the times and the point count, this distance is signed, so a negative number
             // is valid.
             h.min_evaluation_distance_px = -3;
             h.min_points_before_show = 7;
             h.show_delay_ms = 250;
             // 2000 is the most this field can hold. A later row gives 5000 and gets 2000 without
             // an issue, whereas -1 is refused and reported.
             h.keep_after_release_ms = 2000;
         },
         {}, false},
        {"timing out of range", "min_evaluation_time_ms = -1\nmin_points_before_show = 4294967296\nshow_delay_ms = true", {},
         [](HintWindowSettings& h) { h.show_delay_ms = 1; },
         {"1@hint_window.min_evaluation_time_ms=-1", "1@hint_window.min_points_before_show=4294967296"}, false},
        {"keep after release clamped", "keep_after_release_ms = 5000", {},
         [](HintWindowSettings& h) { h.keep_after_release_ms = 2000; }, {}, false},
        {"keep after release negative", "keep_after_release_ms = -1", {}, [](HintWindowSettings&) {},
         {"1@hint_window.keep_after_release_ms=-1"}, false},
        {"keep after release missing", "", {"keep_after_release_ms"}, [](HintWindowSettings&) {}, {}, true},
        {"unknown keys ignored", "extra = 1\nschema_version = '2'", {}, [](HintWindowSettings&) {}, {}, false},
    };
    // The last row adds unknown keys, which must cause neither an issue nor a rewrite.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        HintWindowSettings expected;
        row.expect(expected);
        HintWindowSettings hintWindow;
        ConfigIssueList issues;
        bool rewrite = false;
        // The table is built anew for each row from the shared base, and the record starts at its
        // defaults.
        ReadHintWindow(Overlay(base, row.overlay, row.erased), hintWindow, issues, rewrite);
        EXPECT_EQ(hintWindow, expected);
        // The order of the strings matters as well as their content, since the vectors are
        // compared as a whole.
        EXPECT_EQ(Describe(issues), row.issues);
        EXPECT_EQ(rewrite, row.rewrite);
    }
}

// A missing key keeps what the record already holds, not the built-in default. Callers can
// therefore read over a record that was filled earlier.
TEST(HintWindowSection, EmptyTableKeepsTheRecordAndAsksForARewrite) {
    HintWindowSettings hintWindow;
    // Sets values that differ from the defaults, so that a reader that reset the record would be
    // noticed.
    hintWindow.position = HintPosition::TopLeft;
    hintWindow.note_label.font_size_pt = 30;
    const HintWindowSettings before = hintWindow;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadHintWindow(toml::table{}, hintWindow, issues, rewrite);
    EXPECT_EQ(hintWindow, before);
    EXPECT_TRUE(issues.empty());
    EXPECT_TRUE(rewrite);
}

// Takes the old font layout through reading and writing of the whole document, which is how a file
// gets converted.
TEST(HintWindowSection, FlatKeysAreWrittenBackAsLineTables) {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(ParseToml("[hint_window]\nfont_size_pt = 16\nfont_bold = true\n"), settings, issues, rewrite);
    const toml::table written = WriteSettings(settings);
    const toml::table& hint = *written["hint_window"].as_table();
    // None of the flat keys may remain next to the line tables in the output.
    for (const std::string_view key : {"font_family", "font_size_pt", "font_bold", "font_italic", "text_color_argb"})
        EXPECT_FALSE(hint.contains(key)) << key;
    EXPECT_EQ(hint["group_label"]["font_size_pt"].value<std::int64_t>(), 16);
    // The smaller note size is now stored as a number of its own: 16 - 2 = 14. Reading the new
    // layout takes it directly and does not subtract again.
    EXPECT_EQ(hint["note_label"]["font_size_pt"].value<std::int64_t>(), 14);
    EXPECT_EQ(hint["note_label"]["font_bold"].value<bool>(), true);
}

// Enum values without a name are written as 'follow_cursor' for the position and
// 'gesture_start_monitor' for the monitor. Each falls back by itself: in the last row the position
// is out of range and the monitor still gets its proper name.
TEST(HintWindowSection, WriterNamesOutOfRangeValues) {
    HintWindowSettings hintWindow;
    const struct {
        HintPosition position;
        HintMonitor monitor;
        std::string_view positionText;
        std::string_view monitorText;
    } kCases[] = {
        {HintPosition::FollowCursor, HintMonitor::PrimaryMonitor, "follow_cursor", "primary_monitor"},
        {HintPosition::Custom, HintMonitor::GestureStartMonitor, "custom", "gesture_start_monitor"},
        {HintPosition::TopCenter, static_cast<HintMonitor>(7), "top_center", "gesture_start_monitor"},
        {static_cast<HintPosition>(11), static_cast<HintMonitor>(-1), "follow_cursor", "gesture_start_monitor"},
        {static_cast<HintPosition>(-1), HintMonitor::PrimaryMonitor, "follow_cursor", "primary_monitor"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.positionText);
        // The record is shared by all rows, so both fields have to be set again for each one.
        hintWindow.position = row.position;
        hintWindow.monitor = row.monitor;
        const toml::table table = WriteHintWindow(hintWindow);
        EXPECT_EQ(table["position"].value<std::string>(), row.positionText);
        EXPECT_EQ(table["monitor"].value<std::string>(), row.monitorText);
    }
}

// Plain values first in byte order of their keys, then the three line tables in byte order.
TEST(HintWindowSection, GoldenPrintedTable) {
    HintWindowSettings hintWindow;
    hintWindow.opacity = 0.5;
    hintWindow.custom_offset_x = -20;
    // The family holds a letter outside ASCII as UTF-16, and the printed text must contain that
    // same letter. The alpha of 80 shows that the writer always prints eight digits and does not
    // drop the alpha.
    hintWindow.note_label = Font(u"Caf\u00e9 Sans", 9, true, false, 0x80ABCDEF);
    toml::table document;
    document.insert_or_assign("hint_window", WriteHintWindow(hintWindow));
    // Only the changed fields differ from the defaults here, so this text also pins the default
    // values and changes when one of them does.
    EXPECT_EQ(PrintTomlDocument(std::move(document)), R"([hint_window]
background_color_argb = '#FFF7F7F5'
custom_offset_x = -20
custom_offset_y = 0
enabled = true
follow_cursor_padding_px = 12
keep_after_release_ms = 0
min_evaluation_distance_px = 24
min_evaluation_time_ms = 150
min_points_before_show = 0
monitor = 'gesture_start_monitor'
opacity = 0.5
position = 'follow_cursor'
show_delay_ms = 0

    [hint_window.action_label]
    font_bold = false
    font_family = 'Segoe UI'
    font_italic = false
    font_size_pt = 14
    text_color_argb = '#FF1F1F1F'

    [hint_window.group_label]
    font_bold = false
    font_family = 'Segoe UI'
    font_italic = false
    font_size_pt = 14
    text_color_argb = '#FF1F1F1F'

    [hint_window.note_label]
    font_bold = true
    font_family = 'Café Sans'
    font_italic = false
    font_size_pt = 9
    text_color_argb = '#80ABCDEF')");
}

// Each row reads a table and writes the result back. The spelling 'all_plugins' is accepted but
// comes out as 'plugin'. A value of the wrong type, such as 2, keeps the default silently and does
// not count as missing, so only the row without an owner key asks for a rewrite.
TEST(DisplayMessageSection, ReadingAndWriting) {
    const struct {
        std::string_view toml;
        PresentationOwner expected;
        std::vector<std::string> issues;
        bool rewrite;
        std::string_view written;
    } kCases[] = {
        {"owner = 'internal'", PresentationOwner::Internal, {}, false, "internal"},
        {"owner = 'disabled'", PresentationOwner::Disabled, {}, false, "disabled"},
        {"owner = 'plugin'", PresentationOwner::Plugin, {}, false, "plugin"},
        {"owner = 'all_plugins'", PresentationOwner::Plugin, {}, false, "plugin"},
        {"owner = 'Plugin'", PresentationOwner::Internal, {"1@display_message.owner=Plugin"}, false, "internal"},
        {"owner = 2", PresentationOwner::Internal, {}, false, "internal"},
        {"owner_plugin = 'p1'", PresentationOwner::Internal, {}, true, "internal"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        DisplayMessageSettings displayMessage;
        ConfigIssueList issues;
        bool rewrite = false;
        ReadDisplayMessage(ParseToml(row.toml), displayMessage, issues, rewrite);
        EXPECT_EQ(displayMessage.owner, row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
        EXPECT_EQ(rewrite, row.rewrite);
        const toml::table written = WriteDisplayMessage(displayMessage);
        EXPECT_EQ(written["owner"].value<std::string>(), row.written);
        // The section has a single key. For the last row this also shows that owner_plugin is not
        // carried over.
        EXPECT_EQ(written.size(), 1u);
    }
    // An owner outside the named values is written as 'internal'.
    EXPECT_EQ(WriteDisplayMessage({static_cast<PresentationOwner>(9)})["owner"].value<std::string>(), "internal");
}

// Two separate migrations take place. A hint_owner of 'disabled' turns the hint window off and
// goes back to the internal owner, even if the file says enabled = true. The renderer plugin is
// taken from the first key that is a non-empty string, in the order renderer_plugin,
// draw_owner_plugin, hint_owner_plugin, owner_plugin.
TEST(LegacyOwnerKeys, Migration) {
    const struct {
        std::string_view name;
        std::string_view toml;
        std::string_view renderer;
        PresentationOwner hintOwner;
        // Expected to be false only where the file disables the hint owner; a hint owner of
        // 'plugin' leaves the hint window enabled.
        bool hintsEnabled;
    } kCases[] = {
        {"nothing to migrate", "", "", PresentationOwner::Internal, true},
        {"disabled hint owner", "[hint_window]\nenabled = true\n[gesture_trail]\nhint_owner = 'disabled'",
         "", PresentationOwner::Internal, false},
        {"plugin hint owner stays", "[gesture_trail]\nhint_owner = 'plugin'", "", PresentationOwner::Plugin, true},
        {"first non-empty key wins",
         "[gesture_trail]\ndraw_owner_plugin = ''\n[display_message]\nowner_plugin = 'p1'", "p1",
         PresentationOwner::Internal, true},
        {"draw before hint before message",
         "[gesture_trail]\ndraw_owner_plugin = 'a'\nhint_owner_plugin = 'b'\n[display_message]\nowner_plugin = 'c'", "a",
         PresentationOwner::Internal, true},
        {"a key of another type counts as empty",
         "[gesture_trail]\ndraw_owner_plugin = 5\nhint_owner_plugin = 'b'", "b", PresentationOwner::Internal, true},
        {"a table of another type counts as empty", "gesture_trail = 'x'\n[display_message]\nowner_plugin = 'c'", "c",
         PresentationOwner::Internal, true},
        {"renderer plugin set",
         "renderer_plugin = 'r'\n[gesture_trail]\ndraw_owner_plugin = 'a'\nhint_owner = 'disabled'", "r",
         PresentationOwner::Internal, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Settings settings;
        ConfigIssueList issues;
        bool rewrite = false;
        // In the last row renderer_plugin is already set, so the draw owner's plugin 'a' is
        // ignored, yet the hint owner is still migrated.
        ReadSettings(ParseToml(row.toml), settings, issues, rewrite);
        EXPECT_EQ(settings.renderer_plugin, row.renderer);
        EXPECT_EQ(settings.gesture_trail.hint_owner, row.hintOwner);
        EXPECT_EQ(settings.hint_window.enabled, row.hintsEnabled);
        // Migration adds no issues, even when a legacy key or a whole table has the wrong type.
        // The list is printed on failure to show what was reported.
        EXPECT_TRUE(issues.empty()) << ::testing::PrintToString(Describe(issues));
        // The legacy keys are never written back.
        const toml::table written = WriteSettings(settings);
        // Looking up a key that is absent gives an empty view, which counts as false, so no check
        // for the table is needed first.
        EXPECT_FALSE(written["gesture_trail"]["draw_owner_plugin"]);
        EXPECT_FALSE(written["gesture_trail"]["hint_owner_plugin"]);
        EXPECT_FALSE(written["display_message"]["owner_plugin"]);
    }
}

TEST(LegacyOwnerKeys, MigrationLeavesAFullyWrittenFileComplete) {
    // A file that is complete but for its legacy keys needs no rewrite for their sake.
    Settings settings;
    // A written default document has every key the readers ask for, so the rewrite flag can only
    // be set by what is added next.
    toml::table document = WriteSettings(settings);
    // The key has to go into the nested table inside the document; changing a copy of the section
    // would leave the document as it was.
    document["gesture_trail"].as_table()->insert_or_assign("draw_owner_plugin", "legacy");
    Settings read;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(document, read, issues, rewrite);
    // Shows that the key was really taken over, without which the check on the rewrite flag would
    // prove nothing.
    EXPECT_EQ(read.renderer_plugin, "legacy");
    EXPECT_TRUE(issues.empty());
    EXPECT_FALSE(rewrite);
}

}  // namespace
}  // namespace vn::config
