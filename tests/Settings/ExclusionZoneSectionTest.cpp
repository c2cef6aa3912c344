/*
 * Tests how exclusion zones travel between TOML and ExclusionZone, alone and in lists. The reading
 * tests compare the whole zone and the raised issues with what each TOML text should give, so a
 * bad value has to leave its field alone and be reported, or be passed over silently, exactly as
 * listed. The writing tests send zones back through the reader and check the names chosen for
 * values outside the enumerations. The last test reads a document's own list and a group's list
 * into one issue list, which shows how zones are numbered and how the two kinds of location are
 * spelled.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ExclusionZoneSection.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

TEST(ExclusionZoneSection, ReadingOneZone) {
    const struct {
        std::string_view toml;
        // Changes a default zone into the expected one, so a case states only what differs and the
        // comparison still covers the other fields.
        void (*expect)(ExclusionZone&);
        // In the form code@path=value. The cases show code 1 for a value that cannot be used and
        // code 2 for an unknown button name.
        std::vector<std::string> issues;
    } kCases[] = {
        {"", [](ExclusionZone&) {}, {}},
        {"description = 'Video player'\nactive = 0", [](ExclusionZone& z) {
             z.description = "Video player";
             z.active = false;
         }, {}},
        {"description = 5\nactive = 'no'", [](ExclusionZone&) {}, {}},
        {"left = -2147483648\ntop = 10.0\nright = 2147483647\nbottom = true", [](ExclusionZone& z) {
             z.left = INT32_MIN;
             z.top = 10;
             z.right = INT32_MAX;
             z.bottom = 1;
         }, {}},
        {"left = 3000000000\ntop = -2147483649\nright = 1.5\nbottom = nan", [](ExclusionZone&) {},
         {"1@exclusion_zones[1].left=3000000000", "1@exclusion_zones[1].top=-2147483649",
          "1@exclusion_zones[1].bottom=nan"}},
        {"anchor = 'relative_to_window'", [](ExclusionZone& z) { z.anchor = ZoneAnchor::RelativeToWindow; }, {}},
        {"anchor = 'window'", [](ExclusionZone&) {}, {"1@exclusion_zones[1].anchor=window"}},
        {"anchor = 2", [](ExclusionZone&) {}, {}},
        {"left_mode = 'scale'\ntop_mode = 'fixed_edge'", [](ExclusionZone& z) { z.left_mode = ZoneEdgeMode::Scale; }, {}},
        {"left_mode = 'fixed'\ntop_mode = 'Scale'", [](ExclusionZone&) {},
         {"1@exclusion_zones[1].left_mode=fixed", "1@exclusion_zones[1].top_mode=Scale"}},
        {"width_mode = 'fixed_edge'\nheight_mode = 'scale'", [](ExclusionZone& z) {
             z.width_mode = ZoneSizeMode::FixedEdge;
             z.height_mode = ZoneSizeMode::Scale;
         }, {}},
        {"width_mode = 'stretch'", [](ExclusionZone&) {}, {"1@exclusion_zones[1].width_mode=stretch"}},
        {"vertical_wheel = true\nhorizontal_wheel = 7", [](ExclusionZone& z) {
             z.vertical_wheel = true;
             z.horizontal_wheel = true;
         }, {}},
        {"buttons = ['left', 'pen', 'x2']", [](ExclusionZone& z) { z.buttons = {kButtonLeft, kButtonX2}; },
         {"2@exclusion_zones[1].buttons=pen"}},
        {"buttons = ['key', 'right', 'right', 5]", [](ExclusionZone& z) { z.buttons = {kButtonKey, kButtonRight, kButtonRight}; },
         {}},
        {"buttons = 'left'", [](ExclusionZone&) {}, {}},
    };
    // The group id is empty here, which makes the path start with exclusion_zones[1]; the next
    // test passes "g" and gets application_groups['g'] in front.
    const IssueLocation location{IssueLocationKind::ExclusionZone, {}, "1", {}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ExclusionZone expected;
        row.expect(expected);
        ExclusionZone zone;
        ConfigIssueList issues;
        ReadExclusionZone(ParseToml(row.toml), zone, issues, location);
        EXPECT_EQ(zone, expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// The list starts with the middle button, so a kept list can be told from an emptied one. ['pen']
// and [1, true] contain no usable name and leave it alone, [] clears it, and ['x1'] replaces it
// instead of adding to it.
TEST(ExclusionZoneSection, ButtonListKeepsOrEmpties) {
    const struct {
        std::string_view toml;
        std::vector<ButtonNumber> expected;
        std::size_t issueCount;
    } kCases[] = {
        {"buttons = ['pen']", {kButtonMiddle}, 1},
        {"buttons = [1, true]", {kButtonMiddle}, 0},
        {"buttons = []", {}, 0},
        {"other = 1", {kButtonMiddle}, 0},
        {"buttons = ['x1']", {kButtonX1}, 0},
    };
    const IssueLocation location{IssueLocationKind::ExclusionZone, "g", "2", {}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ExclusionZone zone;
        zone.buttons = {kButtonMiddle};
        ConfigIssueList issues;
        ReadExclusionZone(ParseToml(row.toml), zone, issues, location);
        EXPECT_EQ(zone.buttons, row.expected);
        // An assertion rather than an expectation, because the next lines look at the first issue.
        ASSERT_EQ(issues.size(), row.issueCount);
        if (!issues.empty()) {
            // One fixed text is enough, since ['pen'] is the only case that raises an issue.
            EXPECT_EQ(Describe(issues[0]), "2@application_groups['g'].exclusion_zones[2].buttons=pen");
        }
    }
}

// A field left at its default would pass the round trip even if the writer or reader skipped it,
// so a new field needs a different value here. The description adds a non-ASCII letter, a line
// break and quotes, the edges include both ends of the 32-bit range, and the buttons are unsorted
// with x1 twice, so sorting or removing duplicates would show.
ExclusionZone NonDefaultZone() {
    ExclusionZone zone;
    zone.description = "Canvas \u00e9\n'quoted'";
    zone.active = false;
    zone.left = -1920;
    zone.top = INT32_MIN;
    zone.right = INT32_MAX;
    zone.bottom = 1080;
    zone.anchor = ZoneAnchor::RelativeToScreen;
    zone.left_mode = ZoneEdgeMode::Scale;
    zone.top_mode = ZoneEdgeMode::Scale;
    zone.width_mode = ZoneSizeMode::Scale;
    zone.height_mode = ZoneSizeMode::FixedEdge;
    zone.vertical_wheel = true;
    zone.horizontal_wheel = true;
    zone.buttons = {kButtonKey, kButtonX1, kButtonLeft, kButtonX1};
    return zone;
}

TEST(ExclusionZoneSection, WriteThenReadKeepsEveryField) {
    for (const ExclusionZone& original : {ExclusionZone{}, NonDefaultZone()}) {
        SCOPED_TRACE(original.description);
        const toml::table table = WriteExclusionZone(original);
        // One key for each of the 14 fields set in NonDefaultZone. The default zone gives the same
        // count, so values at their default are written too. A new key has to raise this number.
        EXPECT_EQ(table.size(), 14u);
        ExclusionZone read;
        read.buttons = {kButtonRight};  // an empty written list empties the list read into
        ConfigIssueList issues;
        ReadExclusionZone(table, read, issues, IssueLocation{});
        EXPECT_EQ(read, original);
        EXPECT_TRUE(issues.empty());
    }
}

// Valid values stand between the bad ones to show that each field falls back by itself: left_mode
// 2 becomes fixed_edge while top_mode keeps scale.
TEST(ExclusionZoneSection, WriterNamesOutOfRangeValues) {
    ExclusionZone zone;
    zone.anchor = static_cast<ZoneAnchor>(3);
    zone.left_mode = static_cast<ZoneEdgeMode>(2);
    zone.top_mode = ZoneEdgeMode::Scale;
    zone.width_mode = static_cast<ZoneSizeMode>(-1);
    zone.height_mode = ZoneSizeMode::FixedEdge;
    // The numbers 6 and 255 are no buttons. They are written as left and not dropped, so the list
    // keeps its three entries.
    zone.buttons = {kButtonX2, 6, 255};
    const toml::table table = WriteExclusionZone(zone);
    EXPECT_EQ(table["anchor"].value<std::string>(), "fixed");
    EXPECT_EQ(table["left_mode"].value<std::string>(), "fixed_edge");
    EXPECT_EQ(table["top_mode"].value<std::string>(), "scale");
    EXPECT_EQ(table["width_mode"].value<std::string>(), "fixed");
    EXPECT_EQ(table["height_mode"].value<std::string>(), "fixed_edge");
    const toml::array& buttons = *table["buttons"].as_array();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].value<std::string>(), "x2");
    EXPECT_EQ(buttons[1].value<std::string>(), "left");
    EXPECT_EQ(buttons[2].value<std::string>(), "left");
}

// Zone numbers count the tables only: a skipped element takes no number.
TEST(ExclusionZoneSection, ListsNumberTheirTables) {
    // Of the five elements in the first list, 1, 3 and 5 are tables and become zones 1, 2 and 3,
    // so the bad top is reported under [3]. In the second list the empty array is skipped, the
    // text given for right passes without an issue, and the trailing blank in 'fixed ' makes it an
    // unknown name in zone 2.
    const toml::table document = ParseToml(R"(
        exclusion_zones = [{ left = 1 }, 'x', { anchor = 'window' }, 5, { top = 1e99 }]
        group_zones = [[], { right = 'r' }, { width_mode = 'fixed ' }]
    )");
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(document, settings, issues, rewrite);
    ASSERT_EQ(settings.exclusion_zones.size(), 3u);
    EXPECT_EQ(settings.exclusion_zones[0].left, 1);

    // Starts with one zone to show that the reader appends: 1 + 2 tables gives 3. The number in an
    // issue still counts the tables of the list being read, so the last one is [2] although it is
    // the third zone in the vector.
    std::vector<ExclusionZone> groupZones(1);
    ReadExclusionZoneList(*document["group_zones"].as_array(), "browsers", groupZones, issues);
    EXPECT_EQ(groupZones.size(), 3u);
    // Both reads add to the same issue list, so the document's own zones come first and the
    // group's after them.
    EXPECT_EQ(Describe(issues),
              (std::vector<std::string>{"1@exclusion_zones[2].anchor=window", "1@exclusion_zones[3].top=1e+99",
                                        "1@application_groups['browsers'].exclusion_zones[2].width_mode=fixed "}));

    // A group's zones are written without schema_version; the top-level ones carry it.
    const toml::array written = WriteExclusionZoneList(groupZones);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_FALSE(written[0].as_table()->contains("schema_version"));
    const toml::table top = WriteSettings(settings);
    // Index 2 is the third zone, the one whose top was refused: a bad value costs the field, not
    // the zone.
    EXPECT_EQ(top["exclusion_zones"][2]["schema_version"].value<std::string>(), "1.0");
}

}  // namespace
}  // namespace vn::config
