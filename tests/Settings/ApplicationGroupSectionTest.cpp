/*
 * Checks application groups on three levels: one group read from or written to a TOML table, a
 * whole settings document read, saved and read again, and the regular expressions that qualifiers
 * hold. Small helpers bundle a read's result with its issues and comments so that each test can
 * compare them together. Comments live outside the actions, in a list paired by group id, action
 * id and order, so the writing and document tests also check that each text returns to its own
 * action.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ActionPrinting.h"
#include "ConfigTestSupport.h"
#include "Settings/ApplicationGroupSection.h"
#include "Settings/ConfigText.h"
#include "Settings/QualifierPattern.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// Everything one group read produces. kept is the reader's return value and is false when the
// table has no usable id.
struct GroupRead {
    bool kept = false;
    ApplicationGroup group;
    std::vector<ActionComment> comments;
    ConfigIssueList issues;
};

GroupRead ReadGroup(std::string_view text) {
    GroupRead result;
    // The recorder appends straight into the result's list, so result has to be declared before
    // it.
    ActionCommentRecorder recorder(result.comments);
    result.kept = ReadApplicationGroup(ParseToml(text), result.group, recorder, result.issues);
    return result;
}

// What a group table with only an id reads as: the name falls back to the id, and the rest stays
// at its defaults.
ApplicationGroup Named(std::string id) {
    ApplicationGroup group;
    group.id = id;
    group.name = id;
    return group;
}

Action OnlyId(std::string id) {
    Action action;
    action.id = id;
    action.name = id;
    return action;
}

// Covers full tables, wrong types, unknown names and mixed arrays. Wrongly typed values are
// skipped silently, while names and numbers of the right type but outside the allowed set are
// reported, and the field keeps its default.
TEST(ApplicationGroupReading, Table) {
    ApplicationGroup full = Named("g");
    full.name = "Browsers";
    full.enabled = false;
    full.qualifier_match_mode = QualifierMatchMode::Any;
    full.is_global = true;
    full.bubble_up_to_global = false;
    full.is_ignored = true;
    full.ignore_only_when_fullscreen = true;
    full.gestures_enabled = false;
    full.hotkeys_enabled = false;
    full.mouse_buttons_draw = false;
    // Only the number 2 is dropped from the document's array; the empty text and the duplicate are
    // preserved.
    full.profile_ids = {"p1", "", "p1"};
    full.auto_disable_while_focused = true;
    full.cancel_timeout_ms = 1500;
    // The document gives rows as 3.0 and enabled as 1, so whole floats and numeric flags are
    // accepted. 255 is the highest column count taken here; 256 is reported, as is a row count of
    // 0.
    full.region_layout = {true, 3, 255};

    // Nothing is changed on purpose: every value in that row is unusable, so the group must equal
    // one read from its id alone. 'ANY' is among them because mode names are matched by exact
    // case.
    ApplicationGroup badNumbers = Named("g");
    ApplicationGroup references = Named("g");
    // The mode beside this body is 'sometimes', which is reported and leaves the default mode. The
    // script in the same table is still read.
    references.before.body = MakeActionBody("script", "Print(1)");
    references.after = {ScriptReferenceMode::None, MakeActionBody("ahk", "x")};
    ApplicationGroup entries = Named("g");
    // Three of the eight listed entries survive. The first gives only a value, which shows the
    // defaults: executable name, exact match, case ignored. An unknown kind or match type, or a
    // missing or empty value, drops the entry with an issue, while the bare 5 is skipped without
    // one. In the last entry case_sensitive = 'yes' is not a flag, so it stays false.
    entries.qualifiers = {{QualifierKind::ExecutableName, MatchType::Exact, "chrome.exe", false},
                          {QualifierKind::WindowClassName, MatchType::Regex, "^Chrome", true},
                          {QualifierKind::WindowTitle, MatchType::Wildcard, "* - Mail", false}};
    // Actions that share an id are both kept; the entry without an id is reported and the bare
    // number is skipped.
    entries.actions = {OnlyId("a"), OnlyId("a")};
    // The document's array is [5, {}, 'x', {}], so only the two tables become zones, each with
    // default contents.
    entries.exclusion_zones.resize(2);

    const struct {
        std::string_view toml;
        std::optional<ApplicationGroup> expected;  // nothing: no id
        // Rows without an id expect no issue here, not even for their other bad values. The
        // missing id is reported when a whole document is read.
        std::vector<std::string> issues;
    } kCases[] = {
        {"id = 'g'", Named("g"), {}},
        {"name = 'x'\nqualifier_match_mode = 'x'", std::nullopt, {}},
        {"id = ''", std::nullopt, {}},
        {"id = 7", std::nullopt, {}},
        {"id = 'g'\nname = 'Browsers'\nenabled = 0\nqualifier_match_mode = 'any'\nis_global = true\n"
         "bubble_up_to_global = false\nis_ignored = 1\nignore_only_when_fullscreen = true\ngestures_enabled = false\n"
         "hotkeys_enabled = false\nmouse_buttons_draw = false\nprofile_ids = ['p1', 2, '', 'p1']\n"
         "auto_disable_while_focused = true\ncancel_timeout_ms = 1500.0\n"
         "region_layout = { enabled = 1, rows = 3.0, cols = 255 }",
         full,
         {}},
        {"id = 'g'\nname = 5\nqualifier_match_mode = 'ANY'\nprofile_ids = 'p1'\nis_global = 'yes'\n"
         "region_layout = { rows = 0, cols = 256 }",
         badNumbers,
         {"1@application_groups['g'].qualifier_match_mode=ANY", "1@application_groups['g'].region_layout.rows=0",
          "1@application_groups['g'].region_layout.cols=256"}},
        {"id = 'g'\nregion_layout = 5\nbefore = 'x'\nqualifiers = { value = 'x' }\nactions = 'a'", Named("g"), {}},
        {"id = 'g'\nbefore = { mode = 'sometimes', script = { engine = 'script', script_body = 'Print(1)' } }\n"
         "after = { mode = 'none', script = { engine = 'ahk', ahk_body = 'x', plugin_timeout_ms = -1 } }",
         references,
         {"1@application_groups['g'].before.mode=sometimes",
          "1@application_groups['g'].after.script.plugin_timeout_ms=-1"}},
        {"id = 'g'\nbefore = { mode = 1 }\nafter = { script = 'x' }", Named("g"), {}},
        {"id = 'g'\nqualifiers = [5, { value = 'chrome.exe' }, { kind = 'Window_Title', value = 'x' },\n"
         "  { kind = 'window_title' }, { match_type = 'Regex', value = 'x' }, { kind = 3, value = '' },\n"
         "  { kind = 'window_class_name', match_type = 'regex', value = '^Chrome', case_sensitive = 1 },\n"
         "  { kind = 'window_title', match_type = 'wildcard', value = '* - Mail', case_sensitive = 'yes' }]\n"
         "actions = [5, { id = 'a' }, { name = 'x' }, { id = 'a' }]\nexclusion_zones = [5, {}, 'x', {}]",
         entries,
         {"2@application_groups['g'].qualifiers.kind=Window_Title", "3@application_groups['g'].qualifiers.value=",
          "2@application_groups['g'].qualifiers.match_type=Regex", "3@application_groups['g'].qualifiers.value=",
          "3@application_groups['g'].actions[''].id="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const GroupRead read = ReadGroup(row.toml);
        EXPECT_EQ(read.kept, row.expected.has_value());
        // Both sides are checked so that a wrong kept value fails above without dereferencing an
        // empty optional.
        if (read.kept && row.expected) {
            EXPECT_EQ(read.group, *row.expected);
        }
        EXPECT_EQ(Describe(read.issues), row.issues);
    }
}

// A value is taken, ignored or reported. Whole numbers from 0 to 4294967295, the largest 32-bit
// unsigned value, are taken, also when written as floats. 1500.5 and the text '500' are ignored
// without an issue. Negative, too large and non-finite numbers are reported, and so are booleans,
// which must not turn into 0 or 1.
TEST(ApplicationGroupReading, CancelTimeout) {
    const struct {
        std::string_view value;
        std::optional<std::uint32_t> expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"1500", 1500u, {}},
        {"1500.0", 1500u, {}},
        {"1500.5", std::nullopt, {}},
        {"0", 0u, {}},
        {"4294967295", 4294967295u, {}},
        {"-1", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=-1"}},
        {"4294967296", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=4294967296"}},
        {"false", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=false"}},
        {"true", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=true"}},
        {"nan", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=nan"}},
        {"-inf", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=-inf"}},
        {"1e300", std::nullopt, {"1@application_groups['g'].cancel_timeout_ms=1e+300"}},
        {"'500'", std::nullopt, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.value);
        const GroupRead read = ReadGroup("id = 'g'\ncancel_timeout_ms = " + std::string(row.value));
        // A rejected value leaves the optional empty and is not clamped: 4294967296 becomes
        // neither the maximum nor a wrapped 0.
        EXPECT_EQ(read.group.cancel_timeout_ms, row.expected);
        EXPECT_EQ(Describe(read.issues), row.issues);
    }
    // A group read without the key writes none.
    const GroupRead unset = ReadGroup("id = 'g'");
    const std::vector<ActionComment> none;
    ActionCommentLookup lookup(none);
    // Unset and 0 must stay distinct on disk, so an unset time-out writes no key, while the test
    // below expects cancel_timeout_ms = 0 for a group that holds 0.
    EXPECT_FALSE(WriteApplicationGroup(unset.group, lookup).contains("cancel_timeout_ms"));
}

// The script table of a default body. The expected texts reuse it for before, after and each
// action, so a new key that is always written needs adding here once.
constexpr std::string_view kEmptyBody = "{ engine = '', steps_body = '', script_body = '', ahk_body = '' }";

// Compares whole tables, so a missing or an extra key fails as well as a wrong value. Each written
// action also carries schema_version = '1.0', which the zone tables must not have.
TEST(ApplicationGroupWriting, Keys) {
    // Its name stays empty to show that the fallback to the id happens on reading only; writing
    // gives name = ''.
    ApplicationGroup unnamed;
    unnamed.id = "g";
    ApplicationGroup outside = Named("g");
    // Numbers without an enumerator are written under a valid name, so that the saved text can be
    // read again: 'all' here, then 'executable_name' and 'exact' for the qualifier, and
    // 'inherited' for the before script.
    outside.qualifier_match_mode = static_cast<QualifierMatchMode>(4);
    outside.qualifiers = {{static_cast<QualifierKind>(9), static_cast<MatchType>(-1), "x", true}};
    outside.before.mode = static_cast<ScriptReferenceMode>(9);
    outside.after.mode = ScriptReferenceMode::Explicit;
    outside.cancel_timeout_ms = 0;
    outside.profile_ids = {"p"};
    outside.region_layout = {true, 2, 3};
    // The repeated id tests pairing by order. The first "a" takes "first" and the second takes
    // "second". "b" gets no comments key at all, because the only entry for that id belongs to
    // group "h".
    outside.actions = {OnlyId("a"), OnlyId("b"), OnlyId("a")};
    const std::vector<ActionComment> comments = {{"g", "a", "first"}, {"h", "b", "other group"}, {"g", "a", "second"}};

    // The scalar keys that both rows leave at their defaults, shared so that the rows show only
    // what differs.
    const std::string common = "is_global = false\nbubble_up_to_global = true\nis_ignored = false\n"
                               "ignore_only_when_fullscreen = false\ngestures_enabled = true\nhotkeys_enabled = true\n"
                               "mouse_buttons_draw = true\nauto_disable_while_focused = false\nenabled = true\n";
    const std::string body(kEmptyBody);
    const struct {
        std::string_view name;
        const ApplicationGroup& group;
        std::string expected;
    } kCases[] = {
        {"default", unnamed,
         "id = 'g'\nname = ''\nqualifier_match_mode = 'all'\n" + common +
             "profile_ids = []\nregion_layout = { enabled = false, rows = 1, cols = 1 }\n"
             "before = { mode = 'inherited', script = " + body + " }\n"
             "after = { mode = 'inherited', script = " + body + " }\n"
             "qualifiers = []\nactions = []\nexclusion_zones = []"},
        {"values outside the name tables, comments", outside,
         "id = 'g'\nname = 'g'\nqualifier_match_mode = 'all'\n" + common +
             "profile_ids = ['p']\ncancel_timeout_ms = 0\nregion_layout = { enabled = true, rows = 2, cols = 3 }\n"
             "before = { mode = 'inherited', script = " + body + " }\n"
             "after = { mode = 'explicit', script = " + body + " }\n"
             "qualifiers = [{ kind = 'executable_name', match_type = 'exact', value = 'x', case_sensitive = true }]\n"
             "exclusion_zones = []\n"
             "[[actions]]\nid = 'a'\nname = 'a'\ncategory = ''\nenabled = true\nnote = ''\ntriggers = []\n"
             "script = " + body + "\nprofile_ids = []\ncomments = 'first'\nschema_version = '1.0'\n"
             "[[actions]]\nid = 'b'\nname = 'b'\ncategory = ''\nenabled = true\nnote = ''\ntriggers = []\n"
             "script = " + body + "\nprofile_ids = []\nschema_version = '1.0'\n"
             "[[actions]]\nid = 'a'\nname = 'a'\ncategory = ''\nenabled = true\nnote = ''\ntriggers = []\n"
             "script = " + body + "\nprofile_ids = []\ncomments = 'second'\nschema_version = '1.0'\n"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // A new lookup for every row, since each one hands out its entries in turn and a used one
        // would have none left for the next group.
        ActionCommentLookup lookup(comments);
        const toml::table written = WriteApplicationGroup(row.group, lookup);
        EXPECT_EQ(written, ParseToml(row.expected)) << written;
    }

    // Zone tables carry no schema_version of their own.
    ApplicationGroup zoned = Named("g");
    zoned.exclusion_zones.resize(2);
    ActionCommentLookup lookup(comments);
    const toml::table written = WriteApplicationGroup(zoned, lookup);
    const toml::array* zones = written["exclusion_zones"].as_array();
    // as_array gives null when the key is missing or holds something else, so the test has to stop
    // before zones is dereferenced.
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->size(), 2u);
    for (const toml::node& zone : *zones) {
        ASSERT_TRUE(zone.is_table());
        EXPECT_FALSE(zone.as_table()->contains("schema_version"));
    }
}

struct DocumentRead {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
};

// Runs the full document reader, so the results include what happens around a single group, such
// as the issue for a missing id.
DocumentRead ReadDocument(std::string_view text) {
    DocumentRead result;
    ReadSettings(ParseToml(text), result.settings, result.issues, result.rewrite);
    return result;
}

// The group without an id holds an action with a comment and an unknown trigger type. Had its
// actions been read, there would be a recorded comment and a second issue, so the empty list and
// the single issue prove that the reader stopped at the id.
TEST(ApplicationGroupDocument, GroupsWithoutAnIdAreDroppedUnread) {
    const DocumentRead read = ReadDocument(R"(
        application_groups = [5, { name = 'no id', actions = [{ id = 'a', comments = 'c', triggers = [{ type = 'x' }] }] },
                              { id = 'g' }, { id = 'g', name = 'again' }]
    )");
    ASSERT_EQ(read.settings.application_groups.size(), 2u);  // one id, both kept
    EXPECT_EQ(read.settings.application_groups[0].name, "g");
    EXPECT_EQ(read.settings.application_groups[1].name, "again");
    EXPECT_TRUE(read.settings.action_comments.empty());
    EXPECT_EQ(Describe(read.issues), std::vector<std::string>{"3@application_groups[''].id="});
}

// Two actions may share an id; each keeps its own comment through any number of saves.
TEST(ApplicationGroupDocument, RepeatedActionIdsKeepTheirOwnComments) {
    const DocumentRead first = ReadDocument(R"(
        [[application_groups]]
        id = 'g'
        actions = [{ id = 'a', comments = 'first' }, { id = 'a', comments = 'second' }, { id = 'a' },
                   { id = 'b' }, { id = 'b', comments = 'late' }]
        [[application_groups]]
        id = 'g'
        actions = [{ id = 'a', comments = 'other group' }]
    )");
    // An empty entry is a placeholder, added only once a later action with the same ids has a
    // comment. The first "b" has none, so {g, b, ""} precedes "late". The third "a" is uncommented
    // too, but its placeholder is added only when the second group, which is also called "g",
    // brings "other group". Without it that text would move to the third "a" on saving.
    EXPECT_EQ(first.settings.action_comments,
              (std::vector<ActionComment>{{"g", "a", "first"},
                                          {"g", "a", "second"},
                                          {"g", "b", ""},
                                          {"g", "b", "late"},
                                          {"g", "a", ""},
                                          {"g", "a", "other group"}}));

    const std::string saved = FormatConfigText(first.settings);
    const toml::table printed = ParseToml(saved);
    // Gives nothing when the action has no comments key, which sets an absent comment apart from
    // an empty one.
    const auto commentOf = [&](std::size_t group, std::size_t action) {
        return printed["application_groups"][group]["actions"][action]["comments"].value<std::string>();
    };
    EXPECT_EQ(commentOf(0, 0), "first");
    EXPECT_EQ(commentOf(0, 1), "second");
    EXPECT_EQ(commentOf(0, 2), std::nullopt);
    EXPECT_EQ(commentOf(0, 3), std::nullopt);
    EXPECT_EQ(commentOf(0, 4), "late");
    EXPECT_EQ(commentOf(1, 0), "other group");

    // The saved text must read back to equal settings and then format to the same text, so
    // repeated saves neither shift comments nor change the file.
    const DocumentRead second = ReadDocument(saved);
    EXPECT_EQ(second.settings, first.settings);
    EXPECT_EQ(FormatConfigText(second.settings), saved);
}

// Matching is a search, so a pattern needs ^ and $ to cover the whole title or name. Ignoring case
// reaches beyond ASCII, as "ÉTÉ" finding "été" shows. \d accepts digits of other scripts, here
// U+0663, and $ also matches just before a final line break.
TEST(QualifierPattern, CaseRuleAndSyntax) {
    // Forty letters that (a+)+ can split up in a vast number of ways, then a "b" that makes each
    // attempt fail at the $.
    const std::u16string runaway = std::u16string(40, u'a') + u"b";
    const struct {
        std::string_view pattern;
        bool caseSensitive;
        std::u16string_view subject;
        bool compiles;
        bool matches;
    } kCases[] = {
        {"^chrome\\.exe$", false, u"Chrome.EXE", true, true},
        {"^chrome\\.exe$", true, u"Chrome.EXE", true, false},
        {"Mail", false, u"Inbox - mail - Browser", true, true},  // found anywhere
        {"ÉTÉ", false, u"un été", true, true},
        {"[a-", false, u"a", false, false},
        {"(", false, u"(", false, false},
        // Where the syntax differs from ECMAScript's:
        {"\\u0041", false, u"A", false, false},
        {"\\x{41}", true, u"A", true, true},
        {"[]", false, u"", false, false},
        {"(?<=a)b", true, u"ab", true, true},
        {"(?i)AB", true, u"ab", true, true},
        {"^\\d$", true, u"\u0663", true, true},
        {"a$", true, u"a\n", true, true},
        // A pattern that would backtrack for ages stops at the match limit and does not match.
        {"^(a+)+$", true, runaway, true, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.pattern);
        // The quick check and the real compilation must agree on every pattern, so both are held
        // against the same expected value.
        EXPECT_EQ(QualifierPatternCompiles(row.pattern), row.compiles);
        const Qualifier qualifier{QualifierKind::WindowTitle, MatchType::Regex, std::string(row.pattern),
                                  row.caseSensitive};
        base::PatternError error;
        const auto pattern = CompileQualifierPattern(qualifier, &error);
        // Ends the test on a mismatch, so that the branches below run only with the outcome the
        // row expects.
        ASSERT_EQ(pattern.has_value(), row.compiles);
        if (pattern) {
            EXPECT_EQ(pattern->IsMatch(row.subject), row.matches);
        } else {
            // A pattern that does not compile must supply a message through the error argument,
            // not just an empty result.
            EXPECT_FALSE(error.message.empty());
        }
    }
}

}  // namespace
}  // namespace vn::config
