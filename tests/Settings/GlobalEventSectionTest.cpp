/*
 * Checks the global events: their names, their defaults, and the reading and writing of single
 * entries and of the whole list. An event's kind is also its index in the settings list, and
 * several tests rely on that link. ReadGlobalEvent turns one table into an event or into nothing,
 * adding issues as it goes, while ReadSettings places the events it reads by kind and leaves the
 * rest at their defaults.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ActionSection.h"
#include "Settings/GlobalEventSection.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::Narrow;
using testing::ParseToml;

// The names are listed in the order of the enum values, so the index into the array doubles as the
// kind. Reordering either one alone breaks the checks.
TEST(GlobalEvents, KindNames) {
    constexpr std::string_view kNames[] = {"mouse_left",       "mouse_middle", "mouse_right",      "mouse_x1",
                                           "mouse_x2",         "wheel_vertical", "wheel_horizontal", "load",
                                           "unload",           "hardware_changed", "foreground_changed", "release",
                                           "no_match"};
    // Stops the build when a kind is added without a name here, which would otherwise go unchecked
    // by the loop.
    static_assert(std::size(kNames) == kGlobalEventKindCount);
    for (std::size_t kind = 0; kind < std::size(kNames); ++kind) {
        SCOPED_TRACE(kNames[kind]);
        const auto value = static_cast<GlobalEventKind>(kind);
        EXPECT_EQ(GlobalEventKindName(value), kNames[kind]);
        EXPECT_EQ(ParseGlobalEventKind(kNames[kind]), value);
        EXPECT_EQ(Narrow(GlobalEventActionName(value)), "Global_Event_" + std::string(kNames[kind]));
        EXPECT_EQ(FormatIssueLocation(ConfigIssue(GlobalEventLocation(value), ConfigIssueCode::InvalidValue, "k", "")),
                  "global_events['" + std::string(kNames[kind]) + "'].k");
    }
    // 13 is the first value past the last kind. Values out of range get the name of kind 0 instead
    // of an empty text.
    EXPECT_EQ(GlobalEventKindName(static_cast<GlobalEventKind>(13)), "mouse_left");
    EXPECT_EQ(GlobalEventKindName(static_cast<GlobalEventKind>(255)), "mouse_left");
    // The loop compares by index only; this line ties one enumerator by name to its text.
    EXPECT_EQ(Narrow(GlobalEventActionName(GlobalEventKind::HardwareChanged)), "Global_Event_hardware_changed");
    // Parsing needs the exact name: no other letter case, no trailing space, no shortened name and
    // no number.
    for (const std::string_view name : {"Load", "", "load ", "mouse", "13"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ParseGlobalEventKind(name));
    }
}

TEST(GlobalEvents, Defaults) {
    // Begins with a list of the wrong length and an enabled first event, to show that the defaults
    // replace the old content and do not add to it.
    std::vector<GlobalEvent> list(3);
    list[0].enabled = true;
    DefaultGlobalEvents(list);
    // Ends the test on a wrong length, because the loop below indexes the list.
    ASSERT_EQ(list.size(), kGlobalEventKindCount);
    for (std::size_t kind = 0; kind < kGlobalEventKindCount; ++kind) {
        SCOPED_TRACE(kind);
        GlobalEvent expected;
        expected.kind = static_cast<GlobalEventKind>(kind);
        EXPECT_EQ(list[kind], expected);
        EXPECT_FALSE(list[kind].enabled);
        EXPECT_EQ(list[kind].body, ActionBody{});
    }
    // A newly made Settings object already holds this full list.
    EXPECT_EQ(Settings{}.global_events, list);
}

TEST(GlobalEvents, ReadingOneEntry) {
    const struct {
        std::string_view toml;
        bool kept;
        // Null for entries that are dropped, so it may be called only when the row is marked as
        // kept.
        void (*expect)(GlobalEvent&);
        std::vector<std::string> issues;
    } kCases[] = {
        {"kind = 'load'", true, [](GlobalEvent& e) { e.kind = GlobalEventKind::Load; }, {}},
        {"kind = 'wheel_vertical'\nenabled = 1\nconsume_event = true\nwheel_throttle_ms = 4294967295", true,
         [](GlobalEvent& e) {
             e.kind = GlobalEventKind::WheelVertical;
             e.enabled = true;
             e.consume_event = true;
             // The largest unsigned 32-bit value is accepted. The rows below show -5 and
             // 4294967296, one past the top, refused with an issue while the event itself is kept.
             e.wheel_throttle_ms = 4294967295u;
         },
         {}},
        {"kind = 'wheel_vertical'\nwheel_throttle_ms = -5", true,
         [](GlobalEvent& e) { e.kind = GlobalEventKind::WheelVertical; },
         {"1@global_events['wheel_vertical'].wheel_throttle_ms=-5"}},
        {"kind = 'release'\nwheel_throttle_ms = 250.0\nenabled = 0.0\nconsume_event = 'yes'", true,
         [](GlobalEvent& e) {
             e.kind = GlobalEventKind::Release;
             // A whole float such as 250.0 is read as 250. The text 'yes' for consume_event leaves
             // the default and adds no issue.
             e.wheel_throttle_ms = 250;
         },
         {}},
        {"kind = 'unload'\nwheel_throttle_ms = 4294967296", true, [](GlobalEvent& e) { e.kind = GlobalEventKind::Unload; },
         {"1@global_events['unload'].wheel_throttle_ms=4294967296"}},
        {"kind = 'no_match'\nscript = { engine = 'script', script_body = 'Beep()', plugin_timeout_ms = -1 }", true,
         [](GlobalEvent& e) {
             e.kind = GlobalEventKind::NoMatch;
             // A bad value inside the script table does not lose the rest of the body. Its issue
             // is located under the event's kind, with "script." in front of the key.
             e.body = MakeActionBody("script", "Beep()");
         },
         {"1@global_events['no_match'].script.plugin_timeout_ms=-1"}},
        {"kind = 'load'\nscript = 'Beep()'", true, [](GlobalEvent& e) { e.kind = GlobalEventKind::Load; }, {}},
        {"kind = 'Load'\nenabled = true", false, nullptr, {"2@global_events[''].kind=Load"}},
        {"kind = ''", false, nullptr, {"3@global_events[''].kind="}},
        {"kind = 7", false, nullptr, {"3@global_events[''].kind="}},
        {"enabled = true", false, nullptr, {"3@global_events[''].kind="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        const std::optional<GlobalEvent> event = ReadGlobalEvent(ParseToml(row.toml), issues);
        // Must stop the test on a mismatch, since the optional is dereferenced below.
        ASSERT_EQ(event.has_value(), row.kept);
        if (row.kept) {
            GlobalEvent expected;
            row.expect(expected);
            EXPECT_EQ(*event, expected);
        }
        // An unknown name such as 'Load' is reported with its text, while a kind that is empty,
        // not a string or absent is reported under another code with no text. Either way the
        // location has an empty kind, as none was recognised.
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Every field is set to a value other than its default, so that a field lost in writing or reading
// cannot go unnoticed.
TEST(GlobalEvents, WriteThenReadKeepsEveryField) {
    GlobalEvent event;
    event.kind = GlobalEventKind::ForegroundChanged;
    event.enabled = true;
    event.consume_event = true;
    event.wheel_throttle_ms = 4294967295u;
    event.body = MakeActionBody("midi", "note = 'C4'");
    event.body.plugin_timeout_ms = 10;
    const toml::table table = WriteGlobalEvent(event);
    EXPECT_EQ(table["kind"].value<std::string>(), "foreground_changed");
    EXPECT_TRUE(table["script"].is_table());
    // Pins the number of keys, so a key added to the writer has to be considered here as well.
    EXPECT_EQ(table.size(), 5u);
    ConfigIssueList issues;
    EXPECT_EQ(ReadGlobalEvent(table, issues), event);
    EXPECT_TRUE(issues.empty());
}

TEST(GlobalEvents, EmptyFileGivesThirteenDisabledEvents) {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    // An empty table is valid input: it leaves the default events in place and asks for a rewrite,
    // so that they get written out.
    ReadSettings(toml::table{}, settings, issues, rewrite);
    EXPECT_EQ(settings.global_events, Settings{}.global_events);
    EXPECT_TRUE(rewrite);
    const toml::table document = WriteSettings(settings);
    const toml::array& written = *document["global_events"].as_array();
    // Guards the access to index 12 below.
    ASSERT_EQ(written.size(), 13u);
    EXPECT_EQ((*written[12].as_table())["kind"].value<std::string>(), "no_match");
}

TEST(GlobalEvents, AllThirteenInAnyOrderNeedNoRewrite) {
    std::string text;
    // Builds the entries from the last kind to the first, with the odd kinds enabled, so that file
    // order and list order are opposite.
    for (int kind = 12; kind >= 0; --kind)
        text += "[[global_events]]\nkind = '" + std::string(GlobalEventKindName(static_cast<GlobalEventKind>(kind))) +
                "'\nenabled = " + (kind % 2 ? "true" : "false") + "\n";
    // Takes a complete document and replaces only the events, since a key missing elsewhere would
    // set the rewrite flag on its own.
    toml::table document = WriteSettings(Settings{});
    document.insert_or_assign("global_events", *ParseToml(text)["global_events"].as_array());
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(document, settings, issues, rewrite);
    // Each entry has just a kind and an enabled key. Neither the other absent keys nor the order
    // of the entries is a reason to rewrite.
    EXPECT_FALSE(rewrite);
    EXPECT_TRUE(issues.empty());
    for (std::size_t kind = 0; kind < kGlobalEventKindCount; ++kind) {
        // Whatever the order in the file, each event ends up at the index of its kind.
        EXPECT_EQ(static_cast<std::size_t>(settings.global_events[kind].kind), kind);
        EXPECT_EQ(settings.global_events[kind].enabled, kind % 2 == 1);
    }
}

}  // namespace
}  // namespace vn::config
