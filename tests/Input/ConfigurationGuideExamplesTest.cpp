// The worked examples of docs/configuration.md, read out of the guide itself: each TOML example loads
// through the configuration store's reading path (the readers, the repairs and the checks) with no
// issue at all, and holds what its text says it holds; every script and steps body in it compiles and
// verifies; the autocorrect list loads whole; the redirect stub is read as a stub; and the protected
// example goes through the protected-file path and back. This test lives with Input because the
// autocorrect list is Input's.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Settings/ConfigIssue.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectionTestSupport.h"
#include "Support/GuideDocument.h"

namespace vn::config {
namespace {

constexpr std::string_view kGuide = "configuration.md";

// Joins the issues of reading and of checking into one text. Comparing that with an empty string
// makes a failing test print the issues themselves instead of a count.
std::string IssuesText(const ConfigLoadResult& load) {
    std::string text;
    for (const ConfigIssueList* list : {&load.loadIssues, &load.checkIssues})
        for (const ConfigIssue& issue : *list) text += FormatConfigIssue(issue) + "\n";
    return text;
}

// Every body that runs compiles: script text in the mode actions run in, steps by the steps compiler.
void ExpectBodyCompiles(const ActionBody& body, const std::string& where) {
    // An ASSERT here leaves just this helper, so a body that fails to compile is not passed to the
    // verifier, while the caller goes on to the next body. The first message is read only when an
    // assertion fails, which means a failing compile or verification must leave at least one.
    std::vector<std::string> messages;
    scripting::Program program;
    if (body.engine == "script") {
        ASSERT_TRUE(scripting::CompileScriptText(body.script_body, program, messages)) << where << ": " << messages[0];
    } else if (body.engine == "steps") {
        ASSERT_TRUE(scripting::CompileSteps(body.steps_body, program, messages)) << where << ": " << messages[0];
    } else {
        // Bodies of other engines, such as "ahk", are not compiled by this test.
        return;
    }
    EXPECT_TRUE(scripting::VerifyProgram(program, messages)) << where << ": " << messages[0];
}

// Bodies live in three places: the actions of application groups, the global events and the
// snippets. The label passed along names the owner, for example group id, slash, action id, so
// that a failure can be traced to its entry in the guide.
void ExpectEveryBodyCompiles(const Settings& settings) {
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions) ExpectBodyCompiles(action.body, group.id + "/" + action.id);
    for (const GlobalEvent& event : settings.global_events)
        ExpectBodyCompiles(event.body, std::string(GlobalEventKindName(event.kind)));
    for (const Snippet& snippet : settings.snippets) ExpectBodyCompiles(snippet.body, snippet.id);
}

// Searches the groups in order and returns the first match, or null when no action has the id. The
// pointer leads into the settings passed in and is good only as long as they live unchanged.
const Action* FindAction(const Settings& settings, std::string_view id) {
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions)
            if (action.id == id) return &action;
    return nullptr;
}

const Trigger& OnlyTrigger(const Settings& settings, std::string_view actionId) {
    // Gives the failure path something to refer to, since a reference must be returned and
    // ADD_FAILURE does not end the function. It is static so that the reference outlives the call.
    // The caller's own checks then run against a default trigger.
    static const Trigger none;
    const Action* action = FindAction(settings, actionId);
    EXPECT_NE(action, nullptr) << actionId;
    if (!action || action->triggers.size() != 1) {
        ADD_FAILURE() << actionId << " has not exactly one trigger";
        return none;
    }
    return action->triggers[0];
}

// What each TOML example is about, so that an example that loads but says something else fails.
const std::map<std::string, std::function<void(const Settings&)>>& Expectations() {
    // Keyed by the name of the guide's example. The map is built once, so separate calls return
    // the same object, and an iterator from one call can be compared with the end taken from
    // another. An ASSERT inside one of these functions leaves that function, not the test that
    // called it.
    static const std::map<std::string, std::function<void(const Settings&)>> expectations = {
        {"hotkey-types-text",
         [](const Settings& s) {
             const Trigger& trigger = OnlyTrigger(s, "signature");
             EXPECT_EQ(trigger.type, TriggerType::Hotkey);
             // A letter key is stored as the code of its capital, so S is 83.
             EXPECT_EQ(trigger.hotkey.key, static_cast<std::uint32_t>('S'));
             EXPECT_EQ(trigger.hotkey.modifiers, kModifierCtrl | kModifierAlt);
             EXPECT_TRUE(s.application_groups[0].is_global);
         }},
        {"hotkey-per-application",
         [](const Settings& s) {
             // Must stop here on a wrong size, because both groups are indexed below. The
             // qualifiers go through at(), which throws on an empty list instead of reading past
             // it.
             ASSERT_EQ(s.application_groups.size(), 2u);
             EXPECT_EQ(s.application_groups[0].qualifiers.at(0).kind, QualifierKind::ExecutableName);
             EXPECT_EQ(s.application_groups[1].qualifiers.at(0).kind, QualifierKind::WindowTitle);
             EXPECT_EQ(s.application_groups[1].qualifiers.at(0).match_type, MatchType::Wildcard);
             EXPECT_EQ(OnlyTrigger(s, "palette").hotkey.mode, HotkeyMode::Unregistered);
         }},
        {"gesture-right-button",
         [](const Settings& s) {
             ASSERT_EQ(s.gestures.size(), 1u);
             // Counts the points of the gesture's first pattern.
             EXPECT_EQ(s.gestures[0].point_patterns.at(0).size(), 5u);
             const Trigger& trigger = OnlyTrigger(s, "minimize");
             EXPECT_EQ(trigger.type, TriggerType::Gesture);
             // The button is optional. Comparing it with a filled optional makes a missing button
             // an ordinary mismatch, with no need to dereference it first.
             EXPECT_EQ(trigger.gesture_button, std::optional<ButtonNumber>(kButtonRight));
         }},
        {"button-chord",
         [](const Settings& s) {
             const Trigger& trigger = OnlyTrigger(s, "back");
             EXPECT_EQ(trigger.type, TriggerType::Chord);
             // The held button is optional and the other one is not, hence the two kinds of
             // comparison.
             EXPECT_EQ(trigger.chord_held_button, std::optional<ButtonNumber>(kButtonRight));
             EXPECT_EQ(trigger.chord_button, kButtonLeft);
         }},
        {"wheel-with-modifier",
         [](const Settings& s) {
             const Trigger& trigger = OnlyTrigger(s, "next-tab");
             EXPECT_EQ(trigger.type, TriggerType::Wheel);
             EXPECT_EQ(trigger.wheel_direction, WheelDirection::Down);
             EXPECT_EQ(trigger.wheel_modifiers, kModifierShift);
         }},
        {"text-expansion",
         [](const Settings& s) {
             // The two expansions must differ in the ending key: "btw" types it and "address" does
             // not, so a default applied to both would fail one of these checks.
             EXPECT_TRUE(OnlyTrigger(s, "btw").text_expansion.type_ending_key);
             EXPECT_TRUE(OnlyTrigger(s, "btw").text_expansion.follow_case);
             EXPECT_FALSE(OnlyTrigger(s, "address").text_expansion.type_ending_key);
         }},
        {"autocorrect",
         [](const Settings& s) {
             EXPECT_TRUE(s.autocorrect.enabled);
             EXPECT_EQ(s.autocorrect.excluded_apps.size(), 2u);
         }},
        {"timer-watch-serial",
         [](const Settings& s) {
             // The events are indexed by the value of their kind, so this relies on each kind
             // having its slot at that position.
             const GlobalEvent& load = s.global_events[static_cast<std::size_t>(GlobalEventKind::Load)];
             EXPECT_TRUE(load.enabled);
             // Searches the script's text for the names. That the script compiles has been checked
             // before this function runs.
             for (const char* builtin : {"TimerCreate", "FolderWatchCreate", "SerialMonitorCreate"})
                 EXPECT_NE(load.body.script_body.find(builtin), std::string::npos) << builtin;
             ASSERT_EQ(s.snippets.size(), 1u);
             EXPECT_EQ(s.snippets[0].name, "Hourly reminder");
         }},
        {"global-events",
         [](const Settings& s) {
             EXPECT_TRUE(s.global_events[static_cast<std::size_t>(GlobalEventKind::Load)].enabled);
             EXPECT_TRUE(s.global_events[static_cast<std::size_t>(GlobalEventKind::ForegroundChanged)].enabled);
         }},
        {"engines",
         [](const Settings& s) {
             EXPECT_EQ(FindAction(s, "maximize-script")->body.engine, "script");
             EXPECT_EQ(FindAction(s, "maximize-steps")->body.engine, "steps");
             const ActionBody& ahk = FindAction(s, "maximize-ahk")->body;
             EXPECT_EQ(ahk.engine, "ahk");
             EXPECT_FALSE(ahk.ahk_wait);
             // This body is skipped by the compile check, so being non-empty is what can be asked
             // of it here.
             EXPECT_NE(ahk.ahk_body, "");
             EXPECT_TRUE(s.general.ahk_enabled);
         }},
        {"password-protected", [](const Settings& s) { EXPECT_EQ(s.general.password_cache_seconds, 300u); }},
    };
    return expectations;
}

// Reads the guide anew for each test that calls it. The check cannot be an ASSERT in a function
// returning a value; it prints the path, so a guide that was not found is not mistaken for one
// without examples.
std::vector<vn::testing::GuideBlock> Examples() {
    const std::string guide = vn::testing::ReadGuide(kGuide);
    EXPECT_FALSE(guide.empty()) << vn::testing::GuidePath(kGuide).string();
    return vn::testing::GuideBlocks(guide, "example");
}

TEST(ConfigurationGuideExamples, EachTomlExampleLoadsWithoutAnIssueAndSaysWhatItShows) {
    std::size_t checked = 0;
    for (const vn::testing::GuideBlock& example : Examples()) {
        // The redirect stub is also written in TOML but is not a configuration, so it has a test
        // of its own.
        if (example.language != "toml" || example.name == "redirect-stub") continue;
        SCOPED_TRACE(example.name + " (line " + std::to_string(example.line) + ")");
        Settings settings;
        const ConfigLoadResult load = ParseConfigText(example.text, settings, u"config.toml");
        ASSERT_EQ(load.status, ConfigLoadStatus::Loaded) << load.message;
        EXPECT_EQ(IssuesText(load), "");
        ExpectEveryBodyCompiles(settings);
        const auto expectation = Expectations().find(example.name);
        // Has to stop the test, as the iterator is called next. It makes a new example in the
        // guide fail until an entry is added to the map.
        ASSERT_NE(expectation, Expectations().end()) << "an example without its expectation";
        expectation->second(settings);
        ++checked;
    }
    // Covers the opposite direction: the map has 11 entries, so if one of their examples is taken
    // out of the guide, the count is 10 and this fails.
    EXPECT_EQ(checked, Expectations().size());
}

TEST(ConfigurationGuideExamples, TheAutocorrectListLoadsEveryLine) {
    // Counts the lists because a loop that finds no text block would otherwise pass without
    // checking anything. The count also fails when a second text example is added.
    std::size_t lists = 0;
    for (const vn::testing::GuideBlock& example : Examples()) {
        if (example.language != "text") continue;
        SCOPED_TRACE(example.name);
        const input::AutocorrectLoadResult result = input::AutocorrectList::Load(example.text);
        EXPECT_EQ(result.rejectedLines, 0u);
        ASSERT_NE(result.list, nullptr);
        EXPECT_EQ(result.list->Size(), 3u);
        ++lists;
    }
    EXPECT_EQ(lists, 1u);
}

TEST(ConfigurationGuideExamples, TheRedirectStubIsReadAsOne) {
    for (const vn::testing::GuideBlock& example : Examples()) {
        if (example.name != "redirect-stub") continue;
        const ConfigRedirect redirect = ParseConfigRedirectText(example.text, u"C:\\Vantrel\\config.toml");
        EXPECT_EQ(redirect.status, ConfigRedirectStatus::Stub) << redirect.message;
        EXPECT_EQ(redirect.targetPath, u"D:\\Sync\\Vantrel\\config.toml");
        // Ends the test at the first stub, so the failure after the loop is reached only when the
        // guide has none.
        return;
    }
    ADD_FAILURE() << "no redirect-stub example";
}

// The protected example is saved the way "Set Password..." saves it and opened the way start-up does.
TEST(ConfigurationGuideExamples, TheProtectedExampleRoundTripsThroughTheProtectedFile) {
    for (const vn::testing::GuideBlock& example : Examples()) {
        if (example.name != "password-protected") continue;
        Settings settings;
        ASSERT_EQ(ParseConfigText(example.text, settings, u"").status, ConfigLoadStatus::Loaded);
        const testing::ScratchFolder folder;
        const std::u16string path = folder.Path("config.toml");
        ASSERT_EQ(SaveProtectedConfig(path, settings, u"correct horse", testing::kTestIterations),
                  ProtectedWriteResult::Written);
        EXPECT_TRUE(IsProtectedFile(path));
        // The setting's name must not be readable in the saved bytes, which shows that the text
        // was not written out plainly.
        EXPECT_EQ(folder.Read("config.toml").find("password_cache_seconds"), std::string::npos);

        Settings loaded;
        // The wrong password is tried on the same file before the right one, so the successful
        // load below also shows that a failed attempt leaves the file usable.
        EXPECT_EQ(LoadProtectedConfig(path, u"wrong", loaded, ProtectedRewrite::Report).status,
                  ProtectedConfigStatus::WrongPassword);
        const ProtectedConfigLoadResult opened = LoadProtectedConfig(path, u"correct horse", loaded, ProtectedRewrite::Report);
        ASSERT_EQ(opened.status, ProtectedConfigStatus::Loaded);
        EXPECT_EQ(IssuesText(opened.load), "");
        // The 300 comes from the guide's text and has now gone through parsing, the protected file
        // and a second load.
        EXPECT_EQ(loaded.general.password_cache_seconds, 300u);
        return;
    }
    ADD_FAILURE() << "no password-protected example";
}

}  // namespace
}  // namespace vn::config
