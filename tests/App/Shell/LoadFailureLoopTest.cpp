/*
 * Plays through the dialog loop that follows a failed configuration load, with the user's choices
 * and the file results scripted in advance. RunLoop hands both scripts to RunLoadFailureLoop and
 * gathers what it returns and what it wrote to its output arguments. The dialogs shown and the
 * file calls are recorded in order, so a test can check what the user saw and what was touched.
 * The outputs begin with marker values, which tells an untouched output from one that was set.
 */
#include "App/Shell/LoadFailureLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vn::app {
namespace {

// The parts of a dialog that change between rounds; the local path stays the same and is checked
// at each call instead.
struct Shown {
    std::u16string effective;
    std::string details;
    bool operator==(const Shown&) const = default;
};

// Answers from queues, one entry per dialog or file picker. An empty pick in the queue is a
// cancelled picker, and so is an exhausted queue.
class ScriptedUi final : public ILoadFailureUi {
public:
    std::deque<std::int32_t> choices;
    std::deque<std::optional<std::u16string>> picks;
    std::vector<Shown> shown;
    std::vector<base::StringId> errors;

    std::int32_t ShowDialog(std::u16string_view local, std::u16string_view effective, std::string_view details) override {
        EXPECT_EQ(local, u"L:\\config.toml");
        shown.push_back({std::u16string(effective), std::string(details)});
        // Closes when the choices run out, and from the 21st dialog on whatever is left, so a loop
        // that fails to end cannot hang the test run.
        if (choices.empty() || shown.size() > 20) return kLoadFailureClose;
        const std::int32_t choice = choices.front();
        choices.pop_front();
        return choice;
    }
    std::optional<std::u16string> BrowseForConfigFile() override {
        if (picks.empty()) return std::nullopt;
        auto pick = picks.front();
        picks.pop_front();
        return pick;
    }
    void ShowErrorBox(base::StringId text) override { errors.push_back(text); }
};

// Touches no disk. Each call leaves a short text in one shared list, which lets a test check the
// order across loading, writing back, redirecting and replacing.
class ScriptedFiles final : public ILoadFailureFiles {
public:
    std::map<std::u16string, config::ConfigLoadResult> loads;  // missing: Defaults (missing file)
    StubOutcome stub = StubOutcome::Written;
    FreshOutcome fresh = FreshOutcome::Written;
    std::vector<std::string> calls;

    config::ConfigLoadResult Load(std::u16string_view path, config::Settings& settings) override {
        calls.push_back("load");
        auto found = loads.find(std::u16string(path));
        if (found == loads.end()) return {};
        // 1234 marks settings that came from a loaded file. A failed or missing file leaves the
        // caller's settings as they were.
        if (found->second.status == config::ConfigLoadStatus::Loaded) settings.general.splash_display_duration_ms = 1234;
        return found->second;
    }
    void WriteBack(std::u16string_view, const config::Settings&) override { calls.push_back("write back"); }
    StubOutcome RedirectTo(std::u16string_view local, std::u16string_view chosen) override {
        EXPECT_EQ(local, u"L:\\config.toml");
        // Narrows the path character by character, which keeps it intact only for plain ASCII
        // paths such as the ones used here.
        calls.push_back("redirect " + std::string(chosen.begin(), chosen.end()));
        return stub;
    }
    FreshOutcome ReplaceWith(std::u16string_view path, const config::Settings&) override {
        calls.push_back("replace " + std::string(path.begin(), path.end()));
        return fresh;
    }
};

config::ConfigLoadResult Loaded(bool rewrite = false) {
    config::ConfigLoadResult result;
    result.status = config::ConfigLoadStatus::Loaded;
    result.rewriteRequested = rewrite;
    return result;
}

config::ConfigLoadResult Broken() {
    config::ConfigLoadResult result;
    result.status = config::ConfigLoadStatus::Failed;
    result.message = "expected = (line 2, column 3)";
    return result;
}

// The ordinary case without a redirect: the local path and the path that failed are the same.
const LoadFailureInputs kInputs{u"L:\\config.toml", u"L:\\config.toml", "bad toml"};

// The result together with the output arguments. "unset" stays in place when the loop ends without
// choosing a file.
struct Outcome {
    ConfigLoadFailureChoice choice;
    config::Settings settings;
    std::u16string chosen = u"unset";
    config::ConfigLoadResult chosenLoad;
};

// A null rewrite pointer is the start-up case, in which the loop writes a requested rewrite
// itself; with a pointer, it only reports the request.
Outcome RunLoop(ScriptedUi& ui, ScriptedFiles& files, bool* rewrite = nullptr, const LoadFailureInputs& inputs = kInputs) {
    Outcome outcome;
    // 99 differs from the 1234 of a loaded file, so settings that nobody replaced can be
    // recognised.
    outcome.settings.general.splash_display_duration_ms = 99;
    outcome.chosenLoad.message = "unset";
    outcome.choice = RunLoadFailureLoop(inputs, ui, files, outcome.settings, outcome.chosen, rewrite, &outcome.chosenLoad);
    return outcome;
}

TEST(LoadFailureLoop, CloseEndsWithoutAConfiguration) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureClose};
    const Outcome outcome = RunLoop(ui, files);
    EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Exit);
    EXPECT_EQ(outcome.chosen, u"unset");
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(ui.shown, (std::vector<Shown>{{u"L:\\config.toml", "bad toml"}}));
}

TEST(LoadFailureLoop, AnUnknownResultCountsAsClose) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {2};  // dismissed
    EXPECT_EQ(RunLoop(ui, files).choice, ConfigLoadFailureChoice::Exit);
}

// The picked file is loaded before the redirect is written, so a file that does not load never
// becomes the remembered one.
TEST(LoadFailureLoop, BrowseToAValidFileRedirectsAndRunsWithIt) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureBrowse};
    ui.picks = {u"D:\\other.toml"};
    files.loads[u"D:\\other.toml"] = Loaded();
    files.loads[u"D:\\other.toml"].checkIssues = {config::ConfigIssue({}, config::ConfigIssueCode::NothingToRun, "", "")};
    const Outcome outcome = RunLoop(ui, files);
    EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Continue);
    EXPECT_EQ(outcome.chosen, u"D:\\other.toml");
    EXPECT_EQ(outcome.settings.general.splash_display_duration_ms, 1234u);
    EXPECT_EQ(files.calls, (std::vector<std::string>{"load", "redirect D:\\other.toml"}));
    // Its issues go to the caller, which reports them once the file runs.
    EXPECT_EQ(outcome.chosenLoad.checkIssues, files.loads[u"D:\\other.toml"].checkIssues);
}

TEST(LoadFailureLoop, PickingTheFixedLocalFileWritesNoStub) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureBrowse};
    ui.picks = {u"L:\\config.toml"};
    files.loads[u"L:\\config.toml"] = Loaded();
    // The redirect call reports that the chosen file is the local one. That counts as success, and
    // the loop goes on with it.
    files.stub = StubOutcome::SameFile;
    const Outcome outcome = RunLoop(ui, files);
    EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Continue);
    EXPECT_EQ(outcome.chosen, u"L:\\config.toml");
}

// The second path has no scripted load, so it comes back as a missing file. For a picked file that
// is a failure, not a reason to run with defaults. Each new dialog shows the path picked last and
// its own reason.
TEST(LoadFailureLoop, ABrokenOrEmptyPickComesBackWithItsReason) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureBrowse, kLoadFailureBrowse, kLoadFailureClose};
    ui.picks = {u"D:\\broken.toml", u"D:\\empty.toml"};
    files.loads[u"D:\\broken.toml"] = Broken();
    const Outcome outcome = RunLoop(ui, files);
    EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Exit);
    EXPECT_EQ(ui.shown, (std::vector<Shown>{{u"L:\\config.toml", "bad toml"},
                                           {u"D:\\broken.toml", "expected = (line 2, column 3)"},
                                           {u"D:\\empty.toml", "the selected file no longer exists"}}));
}

// A cancelled picker changes neither path nor details, so the same dialog appears twice and no
// file is loaded.
TEST(LoadFailureLoop, ACancelledPickerShowsTheDialogUnchanged) {
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureBrowse, kLoadFailureClose};
    ui.picks = {std::nullopt};
    RunLoop(ui, files);
    EXPECT_EQ(ui.shown, (std::vector<Shown>{{u"L:\\config.toml", "bad toml"}, {u"L:\\config.toml", "bad toml"}}));
    EXPECT_TRUE(files.calls.empty());
}

// The picked file loads, but the choice cannot be remembered, so the loop does not go on with it.
// Both ways of failing give the same error box and the same details.
TEST(LoadFailureLoop, AStubThatCannotBeWrittenShowsTheErrorAndComesBack) {
    for (const StubOutcome failure : {StubOutcome::MoveAsideFailed, StubOutcome::WriteFailed}) {
        ScriptedUi ui;
        ScriptedFiles files;
        ui.choices = {kLoadFailureBrowse, kLoadFailureClose};
        ui.picks = {u"D:\\other.toml"};
        files.loads[u"D:\\other.toml"] = Loaded();
        files.stub = failure;
        EXPECT_EQ(RunLoop(ui, files).choice, ConfigLoadFailureChoice::Exit);
        EXPECT_EQ(ui.errors, (std::vector<base::StringId>{base::StringId::ConfigRememberSelectionFailedText}));
        // The path shown stays the previous one.
        EXPECT_EQ(ui.shown.back(), (Shown{u"L:\\config.toml", std::string(kRememberSelectionFailedDetails)}));
    }
}

TEST(LoadFailureLoop, AFileAskingForARewrite) {
    {
        SCOPED_TRACE("at start-up: written back at once");
        ScriptedUi ui;
        ScriptedFiles files;
        ui.choices = {kLoadFailureBrowse};
        ui.picks = {u"D:\\old.toml"};
        files.loads[u"D:\\old.toml"] = Loaded(true);
        RunLoop(ui, files);
        // The rewrite comes before the redirect, so the file is already in its new form when the
        // stub starts to point to it.
        EXPECT_EQ(files.calls, (std::vector<std::string>{"load", "write back", "redirect D:\\old.toml"}));
    }
    {
        SCOPED_TRACE("from the console: the flag goes to the caller, who queues the save");
        ScriptedUi ui;
        ScriptedFiles files;
        ui.choices = {kLoadFailureBrowse};
        ui.picks = {u"D:\\old.toml"};
        files.loads[u"D:\\old.toml"] = Loaded(true);
        bool rewrite = false;
        RunLoop(ui, files, &rewrite);
        EXPECT_TRUE(rewrite);
        // No "write back" here: doing it in the loop as well would save the file twice, since the
        // caller acts on the flag.
        EXPECT_EQ(files.calls, (std::vector<std::string>{"load", "redirect D:\\old.toml"}));
    }
}

TEST(LoadFailureLoop, StartFresh) {
    const struct {
        const char* name;
        FreshOutcome outcome;
        std::vector<base::StringId> errors;
        std::string details;
    } kRows[] = {
        {"written", FreshOutcome::Written, {}, ""},
        {"file held open", FreshOutcome::MoveAsideFailed, {base::StringId::ConfigRenameAsideFailedText},
         std::string(kRenameAsideFailedDetails)},
        {"folder not writable", FreshOutcome::WriteFailed, {base::StringId::ConfigDefaultWriteFailedText},
         std::string(kDefaultWriteFailedDetails)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ScriptedUi ui;
        ScriptedFiles files;
        // Close is reached only if starting fresh fails and the dialog returns; after a successful
        // write the loop ends with that choice unused.
        ui.choices = {kLoadFailureStartFresh, kLoadFailureClose};
        files.fresh = row.outcome;
        // Starts as true so that the check below proves the loop cleared it, and a caller's old
        // value cannot cause a save.
        bool rewrite = true;
        const Outcome outcome = RunLoop(ui, files, &rewrite);
        EXPECT_FALSE(rewrite);
        EXPECT_EQ(ui.errors, row.errors);
        if (row.outcome == FreshOutcome::Written) {
            EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Continue);
            EXPECT_EQ(outcome.chosen, u"L:\\config.toml");
            // Compared with newly built settings, which shows that the 99 from RunLoop was
            // replaced by the defaults and not carried over.
            EXPECT_EQ(outcome.settings.general.splash_display_duration_ms,
                      config::Settings{}.general.splash_display_duration_ms);
            EXPECT_EQ(outcome.settings.general.seed_version, config::Settings{}.general.seed_version);
            EXPECT_TRUE(outcome.chosenLoad.message.empty());  // the defaults have no issues to report
        } else {
            EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Exit);
            // The details name the step that failed, moving the old file aside or writing the new
            // one, in line with the error box.
            EXPECT_EQ(ui.shown.back().details, row.details);
        }
    }
}

TEST(LoadFailureLoop, StartFreshAfterAFailedPickReplacesTheFileThatFailed) {
    // Redirected configuration: the stub's target failed; a browsed broken file is only shown.
    ScriptedUi ui;
    ScriptedFiles files;
    ui.choices = {kLoadFailureBrowse, kLoadFailureStartFresh};
    ui.picks = {u"D:\\broken.toml"};
    files.loads[u"D:\\broken.toml"] = Broken();
    // Local and failed path differ here, which the shared inputs cannot show.
    const Outcome outcome = RunLoop(ui, files, nullptr, {u"L:\\config.toml", u"T:\\target.toml", "bad"});
    EXPECT_EQ(outcome.choice, ConfigLoadFailureChoice::Continue);
    EXPECT_EQ(outcome.chosen, u"T:\\target.toml");
    // The replaced file is the redirect's target, although the dialog last showed D:\broken.toml.
    // A file the user only browsed to must not be overwritten.
    EXPECT_EQ(files.calls, (std::vector<std::string>{"load", "replace T:\\target.toml"}));
}

}  // namespace
}  // namespace vn::app
