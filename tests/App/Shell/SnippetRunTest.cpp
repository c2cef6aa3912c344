// SnippetExecuteScript through the real action runner: the run's outcome, a stopped caller, and a
// snippet that runs itself.
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "App/Shell/ScriptServiceHost.h"
#include "Builtins/Snippet/SnippetLookup.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"
#include "Support/CapturedLines.h"

namespace vn::app {
namespace {

using namespace scripting::testing;

// The settings source is a free function with no state of its own, so the record it returns has to
// live at namespace scope.
std::shared_ptr<const config::Settings> g_settings;
std::shared_ptr<const config::Settings> SnippetSettings() { return g_settings; }

config::Snippet ScriptSnippet(std::string name, std::string script) {
    config::Snippet snippet;
    snippet.name = std::move(name);
    snippet.body.engine = "script";
    snippet.body.script_body = std::move(script);
    return snippet;
}

// Publishes a fixed set of snippets and builds the runner and service host that the builtin needs,
// so a test only has to call Execute with a name.
class SnippetRun : public ::testing::Test {
protected:
    SnippetRun() {
        auto settings = std::make_shared<config::Settings>();
        settings->snippets = {
            ScriptSnippet("ok", "x = 1;"),
            ScriptSnippet("fails", "UtilityPrint(1);"),
            ScriptSnippet("empty", ""),
            ScriptSnippet("broken", "x = ;"),
            ScriptSnippet("slow", "UtilityWait(10000);"),
            ScriptSnippet("self", "SnippetExecuteScript(\"self\");"),
        };
        // The record is stored before the source is registered, and the destructor undoes the two
        // in reverse, so the registered source has a record to return.
        g_settings = std::move(settings);
        scripting::SetScriptSettingsSource(&SnippetSettings);
    }
    ~SnippetRun() override {
        scripting::SetScriptSettingsSource(nullptr);
        g_settings.reset();
    }

    // Calls the builtin directly on the test's thread. The default stop token has no stop state
    // and can never ask for a stop. A call without a value is recorded as a failure first, so the
    // false returned in its place can't make a row that expects false pass.
    scripting::Value Execute(std::u16string_view name, std::stop_token stop = {}) {
        scripting::ExecutionContext context;
        context.trigger.action_name = u"caller";
        context.stopToken = std::move(stop);
        const CallOutcome outcome = CallBuiltin(&scripting::Bi_SnippetExecuteScript, {T(name)}, context);
        EXPECT_TRUE(outcome.value) << outcome.error;
        return outcome.value.value_or(B(false));
    }

    // Must stay above services_, which is constructed from it and has to be destroyed first.
    scripting::ActionRunner runner_;
    ScriptServiceHost services_{runner_};
};

TEST_F(SnippetRun, AnswersWhetherTheSnippetRanToTheEnd) {
    const struct {
        std::u16string_view name;
        bool expected;
    } kRows[] = {
        {u"ok", true}, {u"fails", false}, {u"empty", false}, {u"broken", false},
        {u"absent", false}, {u"OK", false},
    };
    // A script that fails, has no text or doesn't parse gives false rather than an error, and so
    // does an unknown name. "OK" is unknown here because names are matched by case.
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        EXPECT_EQ(Execute(row.name), B(row.expected));
    }
}

TEST_F(SnippetRun, AStoppedCallerStopsWaiting) {
    std::stop_source stop;
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    // The stop comes after about 200 ms. Five seconds leaves room for a slow machine but still
    // fails if the caller sits through the snippet's long wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute(u"slow", stop.get_token()), B(false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The answer above only shows that the caller gave up, so the runner is told to stop whatever
    // is left before the fixture is destroyed.
    EXPECT_TRUE(runner_.StopAll(std::chrono::seconds(5)));
}

TEST_F(SnippetRun, ASnippetRunningItselfIsCapped) {
    testing::CapturedLines lines;
    // The outer run still counts as finished: the refused inner call shows up as one system line
    // naming the snippet, not as a failure.
    EXPECT_EQ(Execute(u"self"), B(true));
    const auto system = lines.System();
    ASSERT_EQ(system.size(), 1u);
    EXPECT_NE(system[0].find(u"'self'"), std::u16string::npos);
}

TEST(SnippetLookup, WarnsAboutDuplicateNamesAndTakesTheFirst) {
    config::Settings settings;
    settings.snippets = {ScriptSnippet("Greet", "a = 1;"), ScriptSnippet("Greet", "b = 2;"), ScriptSnippet("Other", "")};
    testing::CapturedLines lines;
    const auto body = scripting::FindSnippetByName(u"SnippetGetScript", u"Greet", settings);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->script_body, "a = 1;");
    ASSERT_EQ(lines.System().size(), 1u);
    EXPECT_EQ(lines.System()[0], u"SnippetGetScript: multiple snippets are named 'Greet' -- using the first one found.");
    EXPECT_FALSE(scripting::FindSnippetByName(u"SnippetGetScript", u"greet", settings));
    EXPECT_FALSE(scripting::FindSnippetByName(u"SnippetGetScript", u"Greet ", settings));
    EXPECT_TRUE(scripting::FindSnippetByName(u"SnippetGetScript", u"Other", settings));
    EXPECT_EQ(lines.System().size(), 1u);
}

}  // namespace
}  // namespace vn::app
