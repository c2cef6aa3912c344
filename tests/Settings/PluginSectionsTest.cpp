/*
 * Checks how plugin registrations and snippets pass between TOML and their structs, one at a time
 * and within the whole settings document. The two table tests parse a fragment, apply the row's
 * edit to a baseline struct, and compare the whole struct and the issues. The remaining tests
 * cover which optional keys are written, which list entries are dropped, and a round trip through
 * WriteSettings and ReadSettings that must give back equal lists.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ActionSection.h"
#include "Settings/PluginSections.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// Single quotes make a TOML literal string, so once C++ has reduced the double backslash, the path
// holds one backslash that TOML leaves alone. The final line break lets rows append further keys.
// Required() is the same entry as a struct, and the two must be changed together.
constexpr std::string_view kRequired = "id = 'p'\nexe_path = 'plugins\\glow.exe'\nchannel_name = 'GlowChannel'\n";

PluginRegistration Required() {
    PluginRegistration plugin;
    plugin.id = "p";
    plugin.exe_path = u"plugins\\glow.exe";
    plugin.channel_name = u"GlowChannel";
    return plugin;
}

TEST(PluginSection, ReadingOneRegistration) {
    // A wrong type in an optional text or flag leaves the default without an issue; a flag also
    // accepts an integer, so 1 gives true, but 1.0 and 'true' do not. last_known_claims takes 7.0
    // as 7 and reports -1, nan and 4294967296, one above the largest unsigned 32-bit value. The
    // row without a channel has claims of -1 as well and still expects no issue, as the entry is
    // turned down anyway.
    const struct {
        std::string_view name;
        std::string extra;
        bool complete;
        void (*expect)(PluginRegistration&);
        std::vector<std::string> issues;
    } kCases[] = {
        {"required keys only", std::string(kRequired), true, [](PluginRegistration&) {}, {}},
        {"without id", "exe_path = 'a.exe'\nchannel_name = 'c'", false, nullptr, {}},
        {"empty exe path", "id = 'p'\nexe_path = ''\nchannel_name = 'c'", false, nullptr, {}},
        {"without channel", "id = 'p'\nexe_path = 'a.exe'\nlast_known_claims = -1", false, nullptr, {}},
        {"id of another type", "id = 5\nexe_path = 'a.exe'\nchannel_name = 'c'", false, nullptr, {}},
        {"every key", std::string(kRequired) + "display_name = 'Gl\u00f6w'\nenabled = false\n"
                      "auto_disabled_due_to_failure = 1\nbuiltin_prefix = 'Glow'\nengine_key = 'glowscript'\n"
                      "allow_engine_callbacks = true\nlast_known_claims = 4294967295",
         true,
         [](PluginRegistration& p) {
             p.display_name = u"Gl\u00f6w";
             p.enabled = false;
             p.auto_disabled_due_to_failure = true;
             p.builtin_prefix = "Glow";
             p.engine_key = "glowscript";
             p.allow_engine_callbacks = true;
             p.last_known_claims = 4294967295u;
         },
         {}},
        {"callbacks as string", std::string(kRequired) + "allow_engine_callbacks = 'true'", true,
         [](PluginRegistration&) {}, {}},
        {"callbacks as integer", std::string(kRequired) + "allow_engine_callbacks = 1", true,
         [](PluginRegistration& p) { p.allow_engine_callbacks = true; }, {}},
        {"callbacks as float", std::string(kRequired) + "allow_engine_callbacks = 1.0", true,
         [](PluginRegistration&) {}, {}},
        {"texts of another type", std::string(kRequired) + "display_name = 1\nbuiltin_prefix = true\nengine_key = []",
         true, [](PluginRegistration&) {}, {}},
        {"claims negative", std::string(kRequired) + "last_known_claims = -1", true, [](PluginRegistration&) {},
         {"1@plugins.last_known_claims=-1"}},
        {"claims too big", std::string(kRequired) + "last_known_claims = 4294967296", true, [](PluginRegistration&) {},
         {"1@plugins.last_known_claims=4294967296"}},
        {"claims as float and bool", std::string(kRequired) + "last_known_claims = 7.0", true,
         [](PluginRegistration& p) { p.last_known_claims = 7; }, {}},
        {"claims nan", std::string(kRequired) + "last_known_claims = nan", true, [](PluginRegistration&) {},
         {"1@plugins.last_known_claims=nan"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        PluginRegistration plugin;
        ConfigIssueList issues;
        EXPECT_EQ(ReadPluginRegistration(ParseToml(row.extra), plugin, issues), row.complete);
        if (row.complete) {
            PluginRegistration expected = Required();
            row.expect(expected);
            EXPECT_EQ(plugin, expected);
        }
        // Compared for incomplete entries too: here they make the function return false without an
        // issue, while in the list test below ReadSettings does record one.
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

TEST(PluginSection, OptionalKeysAreWrittenOnlyWhenSet) {
    PluginRegistration plugin = Required();
    toml::table table = WritePluginRegistration(plugin);
    for (const std::string_view key : {"builtin_prefix", "engine_key", "allow_engine_callbacks"})
        EXPECT_FALSE(table.contains(key)) << key;
    // Seven keys are written even at their defaults: the three required ones, display_name,
    // enabled, auto_disabled_due_to_failure and last_known_claims. The three optional ones bring
    // the count to 10 below.
    EXPECT_EQ(table.size(), 7u);
    // For a missing key value() gives an empty optional, which is unequal to "", so this also
    // proves that the key is written.
    EXPECT_EQ(table["display_name"].value<std::string>(), "");
    EXPECT_EQ(table["enabled"].value<bool>(), true);
    EXPECT_EQ(table["last_known_claims"].value<std::int64_t>(), 0);

    plugin.builtin_prefix = "G";
    plugin.engine_key = "g";
    plugin.allow_engine_callbacks = true;
    table = WritePluginRegistration(plugin);
    EXPECT_EQ(table["builtin_prefix"].value<std::string>(), "G");
    EXPECT_EQ(table["engine_key"].value<std::string>(), "g");
    EXPECT_EQ(table["allow_engine_callbacks"].value<bool>(), true);
    EXPECT_EQ(table.size(), 10u);
}

TEST(PluginSection, IncompleteEntriesAreDroppedAndDuplicatesKept) {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(ParseToml(R"(
        plugins = [
            { id = 'a', exe_path = 'a.exe', channel_name = 'A' },
            { id = 'b', exe_path = 'b.exe' },
            'not a table',
            { id = 'a', exe_path = 'a2.exe', channel_name = 'A2' },
        ]
    )"),
                 settings, issues, rewrite);
    // Entry b lacks its channel and the third entry is no table, so both go, yet a single issue is
    // expected. The two entries with id a stay in file order, told apart by their exe_path.
    ASSERT_EQ(settings.plugins.size(), 2u);
    EXPECT_EQ(settings.plugins[0].exe_path, u"a.exe");
    EXPECT_EQ(settings.plugins[1].exe_path, u"a2.exe");
    EXPECT_EQ(Describe(issues), (std::vector<std::string>{"3@plugins.id="}));
    EXPECT_EQ(FormatConfigIssue(issues[0]), "plugins.id: entry without it, dropped");
}

TEST(SnippetSection, ReadingOneSnippet) {
    // A missing name or one of another type falls back to the id, while an explicit empty name
    // stays empty. A script that is not a table leaves the body at its default without an issue. A
    // timeout of 1e40 is reported, but the engine and the text beside it are kept. Unlike a single
    // plugin entry, a snippet without a usable id records an issue itself.
    const struct {
        std::string_view toml;
        bool kept;
        void (*expect)(Snippet&);
        std::vector<std::string> issues;
    } kCases[] = {
        {"id = 's1'", true, [](Snippet& s) {
             s.id = "s1";
             s.name = "s1";
         }, {}},
        {"id = 's1'\nname = ''\ncategory = 'Text'", true, [](Snippet& s) {
             s.id = "s1";
             s.category = "Text";
         }, {}},
        {"id = 's1'\nname = 5\ncategory = 5", true, [](Snippet& s) {
             s.id = "s1";
             s.name = "s1";
         }, {}},
        {"id = 's1'\nscript = 'Beep()'", true, [](Snippet& s) { s.id = s.name = "s1"; }, {}},
        {"id = 's1'\nname = 'Greeting'\nscript = { engine = 'steps', steps_body = 'x', plugin_timeout_ms = 1e40 }", true,
         [](Snippet& s) {
             s.id = "s1";
             s.name = "Greeting";
             s.body = MakeActionBody("steps", "x");
         },
         {"1@snippets['s1'].script.plugin_timeout_ms=1e+40"}},
        {"name = 'n'", false, nullptr, {"3@snippets[''].id="}},
        {"id = ''", false, nullptr, {"3@snippets[''].id="}},
        {"id = 1", false, nullptr, {"3@snippets[''].id="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        Snippet snippet;
        ConfigIssueList issues;
        EXPECT_EQ(ReadSnippet(ParseToml(row.toml), snippet, issues), row.kept);
        if (row.kept) {
            Snippet expected;
            row.expect(expected);
            EXPECT_EQ(snippet, expected);
        }
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

TEST(PluginAndSnippetLists, WriteThenReadKeepsEveryFieldAndTheOrder) {
    Settings settings;
    PluginRegistration full = Required();
    full.display_name = u"Gl\u00f6w \U0001F600";
    full.enabled = false;
    full.auto_disabled_due_to_failure = true;
    full.builtin_prefix = "Glow";
    full.engine_key = "glowscript";
    full.allow_engine_callbacks = true;
    // The top bit is set (2147483663), so a detour through a signed 32-bit integer would turn the
    // value negative and fail the comparison.
    full.last_known_claims = 0x8000000Fu;
    PluginRegistration second = Required();
    second.id = "p";  // two registrations may share an id
    second.exe_path = u"C:\\Program Files\\Other\\other.exe";
    settings.plugins = {full, second};
    Snippet greeting{"s2", "Greeting", "Text", MakeActionBody("script", "Send('hi')\n")};
    // The empty name has to be written out, since a snippet read without a name gets its id, here
    // s1, and would no longer be equal.
    Snippet unnamed{"s1", "", "", {}};
    // The ids s2, s1, s2 show that the list is neither sorted nor rid of duplicates.
    settings.snippets = {greeting, unnamed, greeting};

    Settings read;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(WriteSettings(settings), read, issues, rewrite);
    EXPECT_EQ(read.plugins, settings.plugins);
    EXPECT_EQ(read.snippets, settings.snippets);
    EXPECT_TRUE(issues.empty());
}

}  // namespace
}  // namespace vn::config
