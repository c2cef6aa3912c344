/*
 * Checks the readers and writers of three settings sections against tables of small TOML snippets.
 * A reading test parses each snippet, runs the section's reader on a default block, and compares
 * the result with a second default block changed by the row's `expect` function, where an empty
 * lambda means the defaults must survive. Gesture matching and text expansion snippets are first
 * laid over the writer's full output, because their readers flag missing keys. Other tests start
 * from settings blocks and check the tables and the printed text made from them.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/InputSections.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// `text` laid over the complete table the writer makes of `base`.
toml::table Overlay(toml::table table, std::string_view text) {
    // insert_or_assign replaces the writer's value for a key already present. A plain insert would
    // keep it, and `precision = 0` would still read as 36.
    for (auto&& [key, value] : ParseToml(text)) table.insert_or_assign(key.str(), value);
    return table;
}

std::string Print(std::string_view section, toml::table table) {
    toml::table document;
    document.insert_or_assign(section, std::move(table));
    return PrintTomlDocument(std::move(document));
}

// A usable value is stored: 40.0 is whole, so it reads as precision 40. A value of the right kind
// that cannot be kept leaves the default and adds an issue: -1 and 4294967296 lie outside the
// unsigned 32-bit range, and nan and inf are not finite. A value of the wrong kind, such as '40',
// 40.5 for a whole number or 1 for a name, leaves the default without an issue. So does
// 9007199254740993, which is 2^53 + 1 and has no exact double.
TEST(GestureMatchingSection, Reading) {
    const struct {
        std::string_view toml;
        void (*expect)(GestureMatchingSettings&);
        std::vector<std::string> issues;
    } kCases[] = {
        {"", [](GestureMatchingSettings&) {}, {}},
        {"precision = 40.0", [](GestureMatchingSettings& g) { g.precision = 40; }, {}},
        {"precision = 0", [](GestureMatchingSettings& g) { g.precision = 0; }, {}},
        {"precision = 4294967295", [](GestureMatchingSettings& g) { g.precision = 4294967295u; }, {}},
        {"precision = -1", [](GestureMatchingSettings&) {}, {"1@gesture_matching.precision=-1"}},
        {"precision = 4294967296", [](GestureMatchingSettings&) {}, {"1@gesture_matching.precision=4294967296"}},
        {"precision = 40.5", [](GestureMatchingSettings&) {}, {}},
        {"precision = '40'", [](GestureMatchingSettings&) {}, {}},
        {"match_threshold = 80", [](GestureMatchingSettings& g) { g.match_threshold = 80.0; }, {}},
        {"match_threshold = -12.25", [](GestureMatchingSettings& g) { g.match_threshold = -12.25; }, {}},
        {"match_threshold = '80'", [](GestureMatchingSettings&) {}, {}},
        {"match_threshold = 9007199254740993", [](GestureMatchingSettings&) {}, {}},
        {"match_threshold = nan", [](GestureMatchingSettings&) {}, {"1@gesture_matching.match_threshold=nan"}},
        {"training_suggest_threshold = 0.1", [](GestureMatchingSettings& g) { g.training_suggest_threshold = 0.1; },
         {}},
        {"training_suggest_threshold = -inf", [](GestureMatchingSettings&) {},
         {"1@gesture_matching.training_suggest_threshold=-inf"}},
        {"variant_scoring = 'average_variants'",
         [](GestureMatchingSettings& g) { g.variant_scoring = VariantScoring::AverageVariants; }, {}},
        {"variant_scoring = 'Average_Variants'", [](GestureMatchingSettings&) {},
         {"1@gesture_matching.variant_scoring=Average_Variants"}},
        {"variant_scoring = 1", [](GestureMatchingSettings&) {}, {}},
        // Issues come in the reader's order.
        {"variant_scoring = 'x'\ntraining_suggest_threshold = nan\nmatch_threshold = inf\nprecision = -2",
         [](GestureMatchingSettings&) {},
         {"1@gesture_matching.precision=-2", "1@gesture_matching.match_threshold=inf",
          "1@gesture_matching.training_suggest_threshold=nan", "1@gesture_matching.variant_scoring=x"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        GestureMatchingSettings block;
        ConfigIssueList issues;
        bool rewrite = false;
        // The overlay starts from a complete table, so `rewrite` has no missing key to react to
        // and must stay false even for rows that raise issues.
        ReadGestureMatching(Overlay(WriteGestureMatching({}), row.toml), block, issues, rewrite);
        GestureMatchingSettings expected;
        row.expect(expected);
        EXPECT_EQ(block, expected);
        EXPECT_EQ(Describe(issues), row.issues);
        EXPECT_FALSE(rewrite);
    }
}

// The flags accept whole numbers as well as booleans: 0 reads as false and 2 as true. Floats and
// strings are ignored, so `space_boundary_enabled = 0.0` leaves the default true. This reader
// takes no issue list, so a bad value shows only as an unchanged field.
TEST(TextExpansionSection, Reading) {
    const struct {
        std::string_view toml;
        void (*expect)(TextExpansionSettings&);
    } kCases[] = {
        {"", [](TextExpansionSettings&) {}},
        {"enabled = false\ntab_boundary_enabled = 0", [](TextExpansionSettings& t) {
             t.enabled = false;
             t.tab_boundary_enabled = false;
         }},
        {"space_boundary_enabled = 0.0\nenter_boundary_enabled = 'no'", [](TextExpansionSettings&) {}},
        {"punctuation_boundary_enabled = false\nreset_on_focus_inside_window = 2", [](TextExpansionSettings& t) {
             t.punctuation_boundary_enabled = false;
             t.reset_on_focus_inside_window = true;
         }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        TextExpansionSettings block;
        bool rewrite = false;
        ReadTextExpansion(Overlay(WriteTextExpansion({}), row.toml), block, rewrite);
        TextExpansionSettings expected;
        row.expect(expected);
        EXPECT_EQ(block, expected);
        EXPECT_FALSE(rewrite);
    }
}

// Which missing keys ask for the file to be written again.
TEST(InputSections, MissingKeysAndRewrite) {
    const struct {
        std::string_view section;
        std::string_view key;
        bool rewrite;
    } kCases[] = {
        {"gesture_matching", "precision", true},
        {"gesture_matching", "match_threshold", true},
        {"gesture_matching", "training_suggest_threshold", true},
        {"gesture_matching", "variant_scoring", true},
        {"text_expansion", "enabled", true},
        {"text_expansion", "space_boundary_enabled", true},
        {"text_expansion", "tab_boundary_enabled", true},
        {"text_expansion", "enter_boundary_enabled", true},
        {"text_expansion", "punctuation_boundary_enabled", true},
        {"text_expansion", "reset_on_focus_inside_window", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.key);
        bool rewrite = false;
        if (row.section == "gesture_matching") {
            toml::table table = WriteGestureMatching({});
            // A misspelt key would erase nothing, and a row that expects no rewrite would then
            // pass without testing anything.
            ASSERT_TRUE(table.erase(row.key));
            GestureMatchingSettings block;
            ConfigIssueList issues;
            ReadGestureMatching(table, block, issues, rewrite);
            EXPECT_EQ(block, GestureMatchingSettings{});
            EXPECT_TRUE(issues.empty());
        } else {
            toml::table table = WriteTextExpansion({});
            ASSERT_TRUE(table.erase(row.key));
            TextExpansionSettings block;
            ReadTextExpansion(table, block, rewrite);
            EXPECT_EQ(block, TextExpansionSettings{});
        }
        EXPECT_EQ(rewrite, row.rewrite);
    }
}

// This reader has no rewrite flag, so the snippets need no overlay. The restore delay is clamped
// to 0 to 5000, not rejected: 9000 gives 5000, -5 gives 0, and 1e18 or the lowest 64-bit integer
// must reach the nearer end without wrapping. 2500.0 counts as whole and true as 1, while 2500.5,
// nan and '100' leave the default of 150. In an excluded_apps array, empty strings and entries of
// other types are dropped one by one; a plain string instead of an array leaves the default list.
TEST(AutocorrectSection, Reading) {
    std::vector<std::string> defaults;
    DefaultExcludedApps(defaults);
    ASSERT_EQ(defaults.size(), 11u);
    const struct {
        std::string_view toml;
        void (*expect)(AutocorrectSettings&);
    } kCases[] = {
        {"", [](AutocorrectSettings&) {}},
        {"enabled = true\nfollow_case = 0\nundo_with_backspace = false\nundo_keeps_ending = 1\n"
         "correct_at_enter = false\ncorrect_at_tab = false\ncorrect_after_caret_move = true\n"
         "use_clipboard = true\nrestore_clipboard = false",
         [](AutocorrectSettings& a) {
             a.enabled = true;
             a.follow_case = false;
             a.undo_with_backspace = false;
             a.undo_keeps_ending = true;
             a.correct_at_enter = false;
             a.correct_at_tab = false;
             a.correct_after_caret_move = true;
             a.use_clipboard = true;
             a.restore_clipboard = false;
         }},
        {"enabled = 1.0\nfollow_case = 'no'", [](AutocorrectSettings&) {}},
        {"clipboard_restore_delay_ms = 9000", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 5000; }},
        {"clipboard_restore_delay_ms = -5", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 0; }},
        {"clipboard_restore_delay_ms = 2500.0", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 2500; }},
        {"clipboard_restore_delay_ms = 5000", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 5000; }},
        {"clipboard_restore_delay_ms = 0", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 0; }},
        {"clipboard_restore_delay_ms = 1e18", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 5000; }},
        {"clipboard_restore_delay_ms = -9223372036854775808",
         [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 0; }},
        {"clipboard_restore_delay_ms = true", [](AutocorrectSettings& a) { a.clipboard_restore_delay_ms = 1; }},
        {"clipboard_restore_delay_ms = 2500.5", [](AutocorrectSettings&) {}},
        {"clipboard_restore_delay_ms = nan", [](AutocorrectSettings&) {}},
        {"clipboard_restore_delay_ms = '100'", [](AutocorrectSettings&) {}},
        {"excluded_apps = []", [](AutocorrectSettings& a) { a.excluded_apps.clear(); }},
        {"excluded_apps = ['', 7, 'notepad.exe', ['x']]",
         [](AutocorrectSettings& a) { a.excluded_apps = {"notepad.exe"}; }},
        {"excluded_apps = 'notepad.exe'", [](AutocorrectSettings&) {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        AutocorrectSettings block;
        ReadAutocorrect(ParseToml(row.toml), block);
        AutocorrectSettings expected;
        row.expect(expected);
        EXPECT_EQ(block, expected);
    }
}

// The empty table holds no delay, yet the 7000 already in the block must come out as 5000. The
// clamp covers the value the block ends up with, not just one taken from the file.
TEST(AutocorrectSection, DelayHeldOnEntryIsClamped) {
    AutocorrectSettings block;
    block.clipboard_restore_delay_ms = 7000;
    ReadAutocorrect(toml::table{}, block);
    EXPECT_EQ(block.clipboard_restore_delay_ms, 5000);
}

// The default list is left out of the file; any other list, the same names reordered too, is written.
TEST(AutocorrectSection, ExcludedAppsAreWrittenUnlessTheyAreTheDefaults) {
    AutocorrectSettings defaults;
    AutocorrectSettings reordered;
    // Same names, new order: this shows that the comparison with the defaults is sensitive to
    // order. It needs the first and last names to differ.
    std::swap(reordered.excluded_apps.front(), reordered.excluded_apps.back());
    AutocorrectSettings empty;
    empty.excluded_apps.clear();
    AutocorrectSettings longer;
    longer.excluded_apps.push_back("notepad.exe");
    const struct {
        std::string_view name;
        const AutocorrectSettings& block;
        bool written;
    } kCases[] = {
        {"defaults", defaults, false},
        {"reordered", reordered, true},
        {"empty", empty, true},
        {"one more", longer, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const toml::table table = WriteAutocorrect(row.block);
        EXPECT_EQ(table.contains("excluded_apps"), row.written);
        AutocorrectSettings read;
        // A written list has to push this name out. If the reader kept the old entries or added to
        // them, the comparison would fail.
        read.excluded_apps = {"stale.exe"};
        // Without the key, the file has nothing to replace `stale.exe` with, so the defaults go in
        // beforehand and must survive the read.
        if (!row.written) DefaultExcludedApps(read.excluded_apps);
        // Going through printed text checks the file form too: an empty list must come back as an
        // empty array, not as a missing key.
        const toml::table document = ParseToml(Print("autocorrect", table));
        // as_table() gives null for a node that is not a table, so the test has to stop before the
        // dereference below.
        ASSERT_TRUE(document["autocorrect"].is_table());
        ReadAutocorrect(*document["autocorrect"].as_table(), read);
        EXPECT_EQ(read, row.block);
    }
}

// The texts fix every character, including the decimal point in `75.0` and the lack of a final
// newline. Keys come out in alphabetical order because toml++ keeps its tables sorted, whatever
// order the writer uses. A changed default or a new key has to be carried over here.
TEST(InputSections, GoldenDefaultTables) {
    EXPECT_EQ(Print("gesture_matching", WriteGestureMatching({})), R"([gesture_matching]
match_threshold = 75.0
precision = 36
training_suggest_threshold = 80.0
variant_scoring = 'best_variant')");
    EXPECT_EQ(Print("text_expansion", WriteTextExpansion({})), R"([text_expansion]
enabled = true
enter_boundary_enabled = true
punctuation_boundary_enabled = true
reset_on_focus_inside_window = false
space_boundary_enabled = true
tab_boundary_enabled = true)");
    EXPECT_EQ(Print("autocorrect", WriteAutocorrect({})), R"([autocorrect]
clipboard_restore_delay_ms = 150
correct_after_caret_move = false
correct_at_enter = true
correct_at_tab = true
enabled = false
follow_case = true
restore_clipboard = true
undo_keeps_ending = false
undo_with_backspace = true
use_clipboard = false)");
}

// A scoring value without a name is written as the default, `best_variant`. The largest precision
// must stay positive: forced into a signed 32-bit integer, 4294967295 would become -1, which the
// reader rejects.
TEST(InputSections, WritingValuesOutsideTheLists) {
    GestureMatchingSettings matching;
    matching.variant_scoring = static_cast<VariantScoring>(5);
    matching.precision = 4294967295u;
    const toml::table table = WriteGestureMatching(matching);
    EXPECT_EQ(table["variant_scoring"].value<std::string>(), "best_variant");
    EXPECT_EQ(table["precision"].value<std::int64_t>(), 4294967295);
}

}  // namespace
}  // namespace vn::config
