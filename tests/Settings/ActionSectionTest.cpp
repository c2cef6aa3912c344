/*
 * Checks how one action travels between its TOML table and the Action struct, and how a script
 * body is picked from an engine name. Reading goes through ReadAction, which appends to a group
 * while a recorder collects comments and a list collects issues; writing is compared with parsed
 * TOML. The later tests pass bodies through MakeActionBody, SelectedText, RunnableActionBody and
 * ResolveGroupScriptBody, and the last two are checked by address as well as by outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ActionPrinting.h"
#include "ConfigTestSupport.h"
#include "Settings/ActionSection.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// The result of reading a table that holds nothing but an id: the name falls back to the id and
// every other field keeps its default.
Action OnlyId(std::string id) {
    Action action;
    action.id = id;
    action.name = id;
    return action;
}

// A value of the wrong type, such as name = 3 or enabled = 'no', leaves the default and reports
// nothing. Issues arise from a missing id, an unknown trigger type, an incomplete trigger and a
// number out of range.
TEST(ActionReading, Table) {
    Trigger hotkeyA;
    // The document writes the key as a lower-case 'a', and the reader stores 'A'. The other fields
    // are what a hotkey trigger gets when its table names only the key.
    hotkeyA.hotkey = {0, 'A', HotkeyMode::Registered, false, ModifierHandling::LeaveHeld};
    Action full = OnlyId("a");
    full.name = "Open";
    full.category = "Files";
    full.enabled = false;
    full.note = "a note";
    full.triggers = {hotkeyA};
    full.body = MakeActionBody("script", "Print(1)");
    // Of ['p1', 2, '', 'p1'] only the number is dropped. The empty text and the repeated id stay,
    // in their order.
    full.profile_ids = {"p1", "", "p1"};

    const struct {
        std::string_view toml;
        std::optional<Action> expected;  // nothing: dropped
        std::vector<std::string> issues;
        // An action without a usable id must leave no comment behind either, so the row with
        // comments = 'lost' expects an empty list. An empty comment is not recorded.
        std::vector<ActionComment> comments;
    } kCases[] = {
        {"id = 'a'", OnlyId("a"), {}, {}},
        {"name = 'x'\ncomments = 'lost'", std::nullopt, {"3@application_groups['g'].actions[''].id="}, {}},
        {"id = ''\ntriggers = [{ type = 'x' }]", std::nullopt, {"3@application_groups['g'].actions[''].id="}, {}},
        {"id = 5", std::nullopt, {"3@application_groups['g'].actions[''].id="}, {}},
        {"id = 'a'\nname = 'Open'\ncategory = 'Files'\nenabled = 0\nnote = 'a note'\n"
         "triggers = [5, { type = 'hotkey', key = 'a' }, { type = 'x' }, { type = 'gesture' }]\n"
         "script = { engine = 'script', script_body = 'Print(1)', plugin_timeout_ms = -1 }\n"
         "profile_ids = ['p1', 2, '', 'p1']\ncomments = 'why'\nschema_version = '9'",
         full,
         {"2@application_groups['g'].actions['a'].triggers.type=x",
          "3@application_groups['g'].actions['a'].triggers.gesture=",
          "1@application_groups['g'].actions['a'].script.plugin_timeout_ms=-1"},
         {{"g", "a", "why"}}},
        {"id = 'a'\nname = 3\ncategory = false\nenabled = 'no'\nscript = 'x'\ntriggers = { type = 'hotkey' }\n"
         "profile_ids = 'p1'\ncomments = ''",
         OnlyId("a"), {}, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ApplicationGroup group;
        // The group's id has to be set before the read, because it appears in every issue path and
        // is the first half of each recorded comment's key.
        group.id = "g";
        std::vector<ActionComment> comments;
        ActionCommentRecorder recorder(comments);
        ConfigIssueList issues;
        ReadAction(ParseToml(row.toml), group, recorder, issues);
        if (row.expected) {
            // Stops the test here on a wrong count, since the next line indexes the first element.
            ASSERT_EQ(group.actions.size(), 1u);
            EXPECT_EQ(group.actions[0], *row.expected);
        } else {
            EXPECT_TRUE(group.actions.empty());
        }
        EXPECT_EQ(Describe(issues), row.issues);
        EXPECT_EQ(comments, row.comments);
    }
}

// Defaults are written out in full, except the optional body keys. There is no comments or
// schema_version key at this level; those show up when a whole group is written.
TEST(ActionWriting, AnActionWithOnlyAnId) {
    EXPECT_EQ(WriteAction(OnlyId("a")),
              ParseToml("id = 'a'\nname = 'a'\ncategory = ''\nenabled = true\nnote = ''\ntriggers = []\n"
                        "script = { engine = '', steps_body = '', script_body = '', ahk_body = '' }\nprofile_ids = []"));
}

// Each plugin body becomes a key made of its name plus _body, even when its text is empty, as
// alpha_body = '' shows. The time-out is left out when unset, but 0 counts as set and is written.
// ahk_wait appears only in the row that turns it off.
TEST(ActionBodyTables, Writing) {
    ActionBody plugins = MakeActionBody("midi", "m");
    plugins.plugin_bodies["Synth"] = "s";
    plugins.plugin_bodies["alpha"] = "";
    plugins.plugin_timeout_ms = 0;
    ActionBody noWait = MakeActionBody("ahk", "MsgBox");
    noWait.ahk_wait = false;
    noWait.plugin_timeout_ms = 2147483647;
    const struct {
        std::string_view name;
        ActionBody body;
        std::string_view expected;
    } kCases[] = {
        {"default", ActionBody{}, "engine = ''\nsteps_body = ''\nscript_body = ''\nahk_body = ''"},
        {"plugin bodies and a time-out", plugins,
         "engine = 'midi'\nsteps_body = ''\nscript_body = ''\nahk_body = ''\nSynth_body = 's'\nalpha_body = ''\n"
         "midi_body = 'm'\nplugin_timeout_ms = 0"},
        {"no wait", noWait,
         "engine = 'ahk'\nsteps_body = ''\nscript_body = ''\nahk_body = 'MsgBox'\nplugin_timeout_ms = 2147483647\n"
         "ahk_wait = false"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Tables compare by key and value, so the order of keys in the expected text does not
        // matter.
        EXPECT_EQ(WriteActionBody(row.body), ParseToml(row.expected)) << WriteActionBody(row.body);
    }
}

// Fills the fields directly, so that the expected values below do not depend on MakeActionBody,
// which is itself under test.
ActionBody Body(std::string engine, std::string steps, std::string script, std::string ahk,
                std::map<std::string, std::string> plugins = {}) {
    ActionBody body;
    body.engine = std::move(engine);
    body.steps_body = std::move(steps);
    body.script_body = std::move(script);
    body.ahk_body = std::move(ahk);
    body.plugin_bodies = std::move(plugins);
    return body;
}

// The engine name decides which field receives the text. Names other than steps, script and ahk go
// to the plugin map, and an empty engine discards the text, so SelectedText returns nothing for
// it.
TEST(ActionBodyQueries, MakeAndSelectedText) {
    const struct {
        std::string_view engine;
        ActionBody made;  // MakeActionBody(engine, "text")
    } kMade[] = {
        {"steps", Body("steps", "text", "", "")},
        {"script", Body("script", "", "text", "")},
        {"ahk", Body("ahk", "", "", "text")},
        {"midi", Body("midi", "", "", "", {{"midi", "text"}})},
        {"", Body("", "", "", "")},
    };
    for (const auto& row : kMade) {
        SCOPED_TRACE(row.engine);
        const ActionBody body = MakeActionBody(row.engine, "text");
        EXPECT_EQ(body, row.made);
        EXPECT_EQ(body.SelectedText(), row.engine.empty() ? "" : "text");
    }

    // Every slot holds a different text, so picking the wrong one shows. Plugin names match by
    // exact case: "Midi" finds nothing although "midi" has a body.
    const ActionBody all = Body("", "s", "c", "a", {{"midi", "m"}});
    const struct {
        std::string_view engine;
        std::string_view selected;
    } kSelected[] = {{"steps", "s"}, {"script", "c"}, {"ahk", "a"}, {"midi", "m"}, {"Midi", ""}, {"", ""}};
    for (const auto& row : kSelected) {
        SCOPED_TRACE(row.engine);
        ActionBody body = all;
        body.engine = row.engine;
        EXPECT_EQ(body.SelectedText(), row.selected);
    }
    // A missing plugin body is one shared empty text, not a temporary.
    EXPECT_EQ(&Body("x", "", "", "").SelectedText(), &Body("y", "", "", "").SelectedText());
}

// A body is runnable when it has an engine and the text that engine selects is not blank. Space,
// tab, carriage return and line feed count as blank; a vertical tab does not.
TEST(ActionBodyQueries, RunnableAndResolved) {
    const std::optional<ActionBody> runnableGlobal = MakeActionBody("script", "Print(1)");
    const std::optional<ActionBody> blankGlobal = MakeActionBody("ahk", " \t\r\n ");
    const struct {
        std::string_view name;
        std::optional<ActionBody> body;
        bool runnable;
    } kRunnable[] = {
        {"absent", std::nullopt, false},
        {"no engine", Body("", "x", "x", "x"), false},
        {"blank ahk", blankGlobal, false},
        {"plugin without its body", Body("midi", "x", "x", "x", {{"synth", "x"}}), false},
        {"script", runnableGlobal, true},
        {"plugin", Body("midi", "", "", "", {{"midi", "\n x"}}), true},
        {"steps holding a vertical tab", Body("steps", "\v", "", ""), true},
    };
    for (const auto& row : kRunnable) {
        SCOPED_TRACE(row.name);
        const ActionBody* result = RunnableActionBody(row.body);
        EXPECT_EQ(result != nullptr, row.runnable);
        if (result) {
            // The result points into the optional that was passed in, so it is valid only as long
            // as that object lives.
            EXPECT_EQ(result, &*row.body);
        }
    }

    ScriptReference explicitOwn{ScriptReferenceMode::Explicit, MakeActionBody("steps", "[[steps]]")};
    ScriptReference explicitNoEngine{ScriptReferenceMode::Explicit, Body("", "", "Print(2)", "")};
    ScriptReference explicitBlank{ScriptReferenceMode::Explicit, MakeActionBody("script", "\r\n")};
    // Its own body is runnable and differs from the global one, so returning it by mistake would
    // be noticed.
    ScriptReference inherited{ScriptReferenceMode::Inherited, MakeActionBody("script", "own is ignored")};
    ScriptReference none{ScriptReferenceMode::None, MakeActionBody("script", "ignored")};
    // A number with no enumerator must resolve to null, as None does, and not fall through to the
    // global or own body.
    ScriptReference outside{static_cast<ScriptReferenceMode>(7), MakeActionBody("script", "ignored")};
    enum class Expect { Null, Global, Own };
    const struct {
        std::string_view name;
        const ScriptReference& reference;
        const std::optional<ActionBody>& global;
        Expect expected;
    } kResolved[] = {
        {"inherited, runnable global", inherited, runnableGlobal, Expect::Global},
        {"inherited, blank global", inherited, blankGlobal, Expect::Null},
        {"explicit", explicitOwn, runnableGlobal, Expect::Own},
        {"explicit without an engine", explicitNoEngine, runnableGlobal, Expect::Null},
        {"explicit and blank", explicitBlank, runnableGlobal, Expect::Null},
        {"none", none, runnableGlobal, Expect::Null},
        {"mode outside the table", outside, runnableGlobal, Expect::Null},
    };
    for (const auto& row : kResolved) {
        SCOPED_TRACE(row.name);
        // An explicit reference that is blank or lacks an engine gives null; it does not fall back
        // to the runnable global body.
        const ActionBody* result = ResolveGroupScriptBody(row.reference, row.global);
        switch (row.expected) {
            case Expect::Null: EXPECT_EQ(result, nullptr); break;
            case Expect::Global: EXPECT_EQ(result, &*row.global); break;
            case Expect::Own: EXPECT_EQ(result, &row.reference.body); break;
        }
    }
}

}  // namespace
}  // namespace vn::config
