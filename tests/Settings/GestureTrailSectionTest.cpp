/*
 * Checks how gesture trail settings pass between a TOML table and a GestureTrailSettings record,
 * and how a button's colour and width are looked up in that record. The reading tests give
 * ReadGestureTrail a table, a record to fill, an issue list and a rewrite flag, then compare what
 * comes out of each. The reader changes the record in place, so what a test puts there beforehand
 * matters. The writing tests start from a record and inspect the table or its printed text, and
 * two of them read the result back to show what the reader keeps, alters or drops.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/PresentationSections.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// The written default table with the row's keys laid over it, so that only what a row names differs.
toml::table Overlay(const toml::table& base, std::string_view overlay) {
    // Works on a copy, because the rows of a test share one base table and a row must not see the
    // keys of the row before it.
    toml::table table = base;
    const toml::table extra = ParseToml(overlay);
    // Every overlay key is already in the default table or may be, so the value has to be
    // replaced: for "opacity = 0" the written 1.0 gives way to 0. A plain insert would keep the
    // 1.0.
    for (const auto& [key, value] : extra) table.insert_or_assign(key.str(), value);
    return table;
}

// Each row changes a few keys of a complete table, so a difference in the result can only come
// from the keys it names. Bad values fall into three groups: some are refused with an issue, such
// as opacity inf, some are brought into range silently, such as opacity 0.01 to 0.05, and some of
// the wrong type are passed over silently, such as a colour given as the integer 5.
TEST(GestureTrailSection, Reading) {
    const toml::table base = WriteGestureTrail(GestureTrailSettings{});
    const struct {
        std::string_view name;
        std::string_view overlay;
        // Edits a default record into the expected one, so a row states only the fields that
        // differ. An empty function means that the defaults must survive.
        void (*expect)(GestureTrailSettings&);
        // Each string holds the issue code, the location with its key, and the offending text. A
        // value with no usable text leaves the last part empty, as button = 5 does.
        std::vector<std::string> issues;
    } kCases[] = {
        {"written defaults", "", [](GestureTrailSettings&) {}, {}},
        {"lower surface as integer", "lower_surface_when_idle = 1",
         [](GestureTrailSettings& t) { t.lower_surface_when_idle = true; }, {}},
        {"owners", "draw_owner = 'disabled'\nhint_owner = 'all_plugins'",
         [](GestureTrailSettings& t) {
             // Owner names are matched with exact letter case, and 'all_plugins' is a second
             // spelling that gives the same owner as 'plugin'. The next row shows 'Plugin' and
             // 'none' refused.
             t.draw_owner = PresentationOwner::Disabled;
             t.hint_owner = PresentationOwner::Plugin;
         },
         {}},
        {"owner letter case", "draw_owner = 'Plugin'\nhint_owner = 'none'", [](GestureTrailSettings&) {},
         {"1@gesture_trail.draw_owner=Plugin", "1@gesture_trail.hint_owner=none"}},
        {"signed distances", "min_draw_distance_px = -1\nline_width_px = -10",
         [](GestureTrailSettings& t) {
             // Negative numbers are valid here; only what does not fit a signed 32-bit integer is
             // refused. In the next row 2147483648 is one more than INT32_MAX, so the default
             // stays and an issue is added.
             t.min_draw_distance_px = -1;
             t.line_width_px = -10;
         },
         {}},
        {"distance out of range", "min_draw_distance_px = 2147483648\nline_width_px = nan", [](GestureTrailSettings&) {},
         {"1@gesture_trail.min_draw_distance_px=2147483648", "1@gesture_trail.line_width_px=nan"}},
        {"visible length negative", "max_visible_length_px = -10", [](GestureTrailSettings&) {}, {}},
        {"visible length", "max_visible_length_px = 300.0",
         [](GestureTrailSettings& t) { t.max_visible_length_px = 300; }, {}},
        {"opacity low", "opacity = 0.01", [](GestureTrailSettings& t) { t.opacity = 0.05; }, {}},
        {"opacity integer", "opacity = 0", [](GestureTrailSettings& t) { t.opacity = 0.05; }, {}},
        {"opacity 0.75", "opacity = 0.75", [](GestureTrailSettings& t) { t.opacity = 0.75; }, {}},
        {"opacity inf", "opacity = inf", [](GestureTrailSettings&) {}, {"1@gesture_trail.opacity=inf"}},
        {"default colour", "default_color_argb = '#00112233'",
         [](GestureTrailSettings& t) { t.default_color_argb = 0x00112233; }, {}},
        {"default colour is the key", "default_color_argb = '#FF00FF'",
         [](GestureTrailSettings& t) { t.default_color_argb = 0xFFFF00FE; },
         {"8@gesture_trail.default_color_argb=#FFFF00FF"}},
        {"default colour is the key, any alpha", "default_color_argb = '#80ff00ff'",
         [](GestureTrailSettings& t) { t.default_color_argb = 0x80FF00FE; },
         {"8@gesture_trail.default_color_argb=#80FF00FF"}},
        {"default colour near the key", "default_color_argb = '#FF00FE'",
         [](GestureTrailSettings& t) { t.default_color_argb = 0xFFFF00FE; }, {}},
        {"default colour invalid", "default_color_argb = 'blue'", [](GestureTrailSettings&) {},
         {"1@gesture_trail.default_color_argb=blue"}},
        {"default colour as integer", "default_color_argb = 5", [](GestureTrailSettings&) {}, {}},
        {"colour entries", "colors_by_button = [{ button = 'right', color_argb = '#112233' }, "
                           "{ button = 'x2', color_argb = '#01020304' }, { button = 'right', color_argb = '#445566' }]",
         [](GestureTrailSettings& t) {
             // Entries stay in file order and a repeated button is not merged. Six digits get full
             // alpha, so '#112233' becomes 0xFF112233, while eight digits keep their own alpha, so
             // '#01020304' becomes 0x01020304.
             t.colors_by_button = {{kButtonRight, 0xFF112233}, {kButtonX2, 0x01020304}, {kButtonRight, 0xFF445566}};
         },
         {}},
        {"colour entry with the key colour", "colors_by_button = [{ button = 'right', color_argb = '#FF00FF' }]",
         [](GestureTrailSettings& t) { t.colors_by_button = {{kButtonRight, 0xFFFF00FE}}; },
         {"8@gesture_trail.colors_by_button.right=#FFFF00FF"}},
        {"colour entries dropped",
         "colors_by_button = [{ button = 'key', color_argb = '#112233' }, { button = 'Right', color_argb = 'bad' }, "
         "{ color_argb = '#112233' }, { button = 5, color_argb = '#112233' }, { button = 'left', color_argb = 'red' }, "
         "{ button = 'middle' }, { button = 'x1', color_argb = '112233' }, { button = 'x1', color_argb = '#1122334' }]",
         [](GestureTrailSettings&) {},
         {"2@gesture_trail.colors_by_button.button=key", "2@gesture_trail.colors_by_button.button=Right",
          "2@gesture_trail.colors_by_button.button=", "2@gesture_trail.colors_by_button.button=",
          "2@gesture_trail.colors_by_button.color_argb=red", "2@gesture_trail.colors_by_button.color_argb=",
          "2@gesture_trail.colors_by_button.color_argb=112233", "2@gesture_trail.colors_by_button.color_argb=#1122334"}},
        {"colour elements that are no tables", "colors_by_button = ['x', 5, { button = 'left', color_argb = '#000000' }]",
         [](GestureTrailSettings& t) { t.colors_by_button = {{kButtonLeft, 0xFF000000}}; }, {}},
        {"colour list of another type", "colors_by_button = 'x'", [](GestureTrailSettings&) {}, {}},
        {"width entries", "widths_by_button = [{ button = 'middle', width_px = 3 }, { button = 'x1', width_px = 2.0 }, "
                          "{ button = 'left', width_px = true }, { button = 'middle', width_px = 2147483647 }]",
         [](GestureTrailSettings& t) {
             // A whole float and a boolean both count as integers, so 2.0 gives 2 and true gives
             // 1. The largest signed 32-bit value is still accepted, and both entries for the
             // middle button are kept.
             t.widths_by_button = {{kButtonMiddle, 3}, {kButtonX1, 2}, {kButtonLeft, 1}, {kButtonMiddle, INT32_MAX}};
         },
         {}},
        {"width entries dropped",
         "widths_by_button = [{ button = 'left' }, { button = 'left', width_px = -2 }, { button = 'left', width_px = 0 }, "
         "{ button = 'left', width_px = 2.5 }, { button = 'left', width_px = 2147483648 }, "
         "{ button = 'left', width_px = nan }, { button = 'left', width_px = '4' }, { button = 'key', width_px = 4 }]",
         [](GestureTrailSettings&) {},
         {"2@gesture_trail.widths_by_button.width_px=0", "2@gesture_trail.widths_by_button.width_px=-2",
          "2@gesture_trail.widths_by_button.width_px=0", "2@gesture_trail.widths_by_button.width_px=0",
          "2@gesture_trail.widths_by_button.width_px=0", "2@gesture_trail.widths_by_button.width_px=0",
          "2@gesture_trail.widths_by_button.width_px=0", "2@gesture_trail.widths_by_button.button=key"}},
        {"issue order follows the keys",
         "widths_by_button = [{ button = 'pen', width_px = 1 }]\ncolors_by_button = [{ button = 'pen' }]\n"
         "default_color_argb = '#FFFF00FF'\nopacity = nan\ndraw_owner = 'x'",
         [](GestureTrailSettings& t) { t.default_color_argb = 0xFFFF00FE; },
         {"1@gesture_trail.draw_owner=x", "1@gesture_trail.opacity=nan",
          "8@gesture_trail.default_color_argb=#FFFF00FF", "2@gesture_trail.colors_by_button.button=pen",
          "2@gesture_trail.widths_by_button.button=pen"}},
    };
    // The rows with dropped entries show that the button is checked first: with button 'Right' and
    // colour 'bad' only the button is reported. List elements that are not tables, such as 'x' or
    // 5, are skipped without an issue, and valid entries after them are still read.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        GestureTrailSettings expected;
        row.expect(expected);
        // Starts from the defaults, so a refused key shows up as the default value left in place.
        GestureTrailSettings trail;
        ConfigIssueList issues;
        bool rewrite = false;
        ReadGestureTrail(Overlay(base, row.overlay), trail, issues, rewrite);
        EXPECT_EQ(trail, expected);
        // Compares the whole list, so the number and order of issues count too. A width that
        // cannot be read as a 32-bit integer, such as 2.5, nan or '4', is reported as 0, whereas
        // -2 is reported as itself.
        EXPECT_EQ(Describe(issues), row.issues);
        // The base table has every key, and a bad value is not a missing one, so no row may ask
        // for a rewrite.
        EXPECT_FALSE(rewrite);
    }
}

// A missing plain key sets the rewrite flag without adding an issue. The two lists may be absent:
// the third row has all eight plain keys and no list and needs no rewrite, while the fourth lacks
// only default_color_argb and does.
TEST(GestureTrailSection, MissingKeysAskForARewriteExceptTheLists) {
    const struct {
        std::string_view toml;
        bool rewrite;
    } kCases[] = {
        {"", true},
        {"colors_by_button = []\nwidths_by_button = []", true},
        {"draw_owner = 'internal'\nhint_owner = 'internal'\nlower_surface_when_idle = false\nmin_draw_distance_px = 8\n"
         "line_width_px = 4\nmax_visible_length_px = 0\ndefault_color_argb = '#FF5B8CFF'\nopacity = 1.0",
         false},
        {"draw_owner = 'internal'\nhint_owner = 'internal'\nlower_surface_when_idle = false\nmin_draw_distance_px = 8\n"
         "line_width_px = 4\nmax_visible_length_px = 0\nopacity = 1.0",
         true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        GestureTrailSettings trail;
        ConfigIssueList issues;
        bool rewrite = false;
        // Parses the row on its own instead of laying it over the defaults, which would fill in
        // the very keys whose absence is being checked.
        ReadGestureTrail(ParseToml(row.toml), trail, issues, rewrite);
        // The rows either leave a key out or give its default value, so the record must come out
        // unchanged each time.
        EXPECT_EQ(trail, GestureTrailSettings{});
        EXPECT_TRUE(issues.empty());
        EXPECT_EQ(rewrite, row.rewrite);
    }
}

// The reader adds to the lists already in the record and does not clear them first. A caller who
// wants only the entries of the file must pass a record with empty lists.
TEST(GestureTrailSection, EntriesAreAppended) {
    GestureTrailSettings trail;
    trail.colors_by_button = {{kButtonX1, 0xFF010101}};
    ConfigIssueList issues;
    bool rewrite = false;
    ReadGestureTrail(ParseToml("colors_by_button = [{ button = 'x1', color_argb = '#020202' }]"), trail, issues, rewrite);
    // The old entry stays in front although both are for the same button, which matters because a
    // lookup takes the first match.
    EXPECT_EQ(trail.colors_by_button, (std::vector<ButtonColor>{{kButtonX1, 0xFF010101}, {kButtonX1, 0xFF020202}}));
}

TEST(GestureTrailSection, Writing) {
    GestureTrailSettings trail;
    // A value outside the named owners, to show that the writer falls back to 'internal'.
    trail.draw_owner = static_cast<PresentationOwner>(5);
    trail.hint_owner = PresentationOwner::Disabled;
    // Three entries that change on the way back: kButtonKey has a name the reader refuses here, 9
    // is written as 'left', and 0x00FF00FF has the colour that the reader shifts.
    trail.colors_by_button = {{kButtonKey, 0xFF000001}, {9, 0xFF000002}, {kButtonX2, 0x00FF00FF}};
    trail.widths_by_button = {{kButtonRight, 0}, {kButtonMiddle, -3}};
    const toml::table table = WriteGestureTrail(trail);
    EXPECT_EQ(table["draw_owner"].value<std::string>(), "internal");
    EXPECT_EQ(table["hint_owner"].value<std::string>(), "disabled");
    EXPECT_EQ(table["colors_by_button"][0]["button"].value<std::string>(), "key");
    EXPECT_EQ(table["colors_by_button"][1]["button"].value<std::string>(), "left");
    // The writer writes what the record holds; the reader enforces the rules.
    EXPECT_EQ(table["colors_by_button"][2]["color_argb"].value<std::string>(), "#00FF00FF");
    EXPECT_EQ(table["widths_by_button"][1]["width_px"].value<std::int64_t>(), -3);

    GestureTrailSettings read;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadGestureTrail(table, read, issues, rewrite);
    // The first entry is dropped, 9 comes back as the left button because that is what was
    // written, and the last colour loses one step of blue, from FF to FE, with its zero alpha
    // kept.
    EXPECT_EQ(read.colors_by_button, (std::vector<ButtonColor>{{kButtonLeft, 0xFF000002}, {kButtonX2, 0x00FF00FE}}));
    // Widths must be at least 1 to be read, so both 0 and -3 are dropped although the writer let
    // them through.
    EXPECT_TRUE(read.widths_by_button.empty());
    EXPECT_EQ(Describe(issues), (std::vector<std::string>{"2@gesture_trail.colors_by_button.button=key",
                                                          "8@gesture_trail.colors_by_button.x2=#00FF00FF",
                                                          "2@gesture_trail.widths_by_button.width_px=0",
                                                          "2@gesture_trail.widths_by_button.width_px=-3"}));
}

// Empty lists print among the plain values; non-empty ones as arrays of tables after them.
TEST(GestureTrailSection, GoldenPrintedTable) {
    GestureTrailSettings trail;
    // Fills one list and leaves the other empty, so that a single golden text covers both printed
    // forms. The two entries for one button must print in list order.
    trail.colors_by_button = {{kButtonRight, 0xFF102030}, {kButtonRight, 0xFF405060}};
    toml::table document;
    document.insert_or_assign("gesture_trail", WriteGestureTrail(trail));
    // The text must match exactly, including the indentation, the blank lines and the missing
    // newline at the end.
    EXPECT_EQ(PrintTomlDocument(std::move(document)), R"([gesture_trail]
default_color_argb = '#FF5B8CFF'
draw_owner = 'internal'
hint_owner = 'internal'
line_width_px = 4
lower_surface_when_idle = false
max_visible_length_px = 0
min_draw_distance_px = 8
opacity = 1.0
widths_by_button = []

    [[gesture_trail.colors_by_button]]
    button = 'right'
    color_argb = '#FF102030'

    [[gesture_trail.colors_by_button]]
    button = 'right'
    color_argb = '#FF405060')");
}

// Only red FF, green 00 and blue FF together count as the key colour, whatever the alpha is. Such
// a colour has its blue lowered by one, so 0xFFFF00FF becomes 0xFFFF00FE. The rows with 0xFFFE00FF
// and 0xFFFF01FF are one step away in a single channel and must pass through unchanged.
TEST(GestureTrailSection, TransparencyKeyColour) {
    const struct {
        ColorArgb color;
        ColorArgb expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {0xFFFF00FF, 0xFFFF00FE, {"8@gesture_trail.k=#FFFF00FF"}},
        {0x00FF00FF, 0x00FF00FE, {"8@gesture_trail.k=#00FF00FF"}},
        {0xFFFF00FE, 0xFFFF00FE, {}},
        {0xFFFE00FF, 0xFFFE00FF, {}},
        {0xFFFF01FF, 0xFFFF01FF, {}},
        {0xFF00FF00, 0xFF00FF00, {}},
    };
    const IssueLocation location{IssueLocationKind::GestureTrail, {}, {}, {}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(ColorText(row.color));
        ConfigIssueList issues;
        // The new colour is the return value, and an issue is added only when the colour had to
        // change. The issue names the colour as it was given, under the location and key that the
        // caller passes in.
        EXPECT_EQ(NudgeTransparencyKeyColor(row.color, issues, location, "k"), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Lookups scan for the first entry of the button and fall back to the general value when there is
// none. Colour and width are looked up separately: the right button has a colour entry but takes
// the general width 4.
TEST(GestureTrailSection, TrailColourAndWidthTakeTheFirstEntry) {
    GestureTrailSettings trail;
    trail.default_color_argb = 0xFF000000;
    trail.line_width_px = 4;
    trail.colors_by_button = {{kButtonRight, 0xFF000001}, {kButtonMiddle, 0xFF000002}, {kButtonRight, 0xFF000003}};
    // The 9 must never be returned, since 7 comes first. The lookup also honours an entry for
    // kButtonKey, even though the reader would not accept one from a file.
    trail.widths_by_button = {{kButtonMiddle, 7}, {kButtonMiddle, 9}, {kButtonKey, 2}};
    const struct {
        ButtonNumber button;
        ColorArgb color;
        std::int32_t width;
    } kCases[] = {
        {kButtonLeft, 0xFF000000, 4}, {kButtonRight, 0xFF000001, 4}, {kButtonMiddle, 0xFF000002, 7},
        {kButtonX1, 0xFF000000, 4},   {kButtonKey, 0xFF000000, 2},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(static_cast<int>(row.button));
        EXPECT_EQ(TrailColorForButton(trail, row.button), row.color);
        EXPECT_EQ(TrailWidthForButton(trail, row.button), row.width);
    }
}

// Goes through printed text and the reader of the whole document, to show that neither merges,
// reorders or drops a repeated button.
TEST(GestureTrailSection, TwoEntriesForOneButtonSurviveARoundTrip) {
    Settings settings;
    settings.gesture_trail.colors_by_button = {{kButtonRight, 0xFF000001}, {kButtonRight, 0xFF000002}};
    Settings read;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(ParseToml(PrintTomlDocument(WriteSettings(settings))), read, issues, rewrite);
    EXPECT_EQ(read.gesture_trail.colors_by_button, settings.gesture_trail.colors_by_button);
    // Order is what decides the colour in use, so the first entry must still win after the round
    // trip.
    EXPECT_EQ(TrailColorForButton(read.gesture_trail, kButtonRight), 0xFF000001u);
}

}  // namespace
}  // namespace vn::config
