// What start-up and a reload do with the results of reading the configuration.
#include "App/Shell/ConfigLoadDecisions.h"

#include <gtest/gtest.h>

namespace vn::app {
namespace {

using config::ConfigLoadResult;
using config::ConfigLoadStatus;
using config::ConfigRedirect;
using config::ConfigRedirectStatus;

// Sets just these four fields and leaves the others as ConfigLoadResult makes them, so line,
// column, parse text and the empty-file flag have to be set by a row that needs them.
ConfigLoadResult Load(ConfigLoadStatus status, bool rewrite = false, std::string message = {}, bool openFailed = false) {
    ConfigLoadResult result;
    result.status = status;
    result.rewriteRequested = rewrite;
    result.message = std::move(message);
    result.openFailed = openFailed;
    return result;
}

// A file that is there but holds nothing (perhaps another program's save under way).
ConfigLoadResult EmptyFile() {
    // An empty file and a missing one both come back as Defaults. Only the emptyFile flag
    // separates them, and the decisions depend on it: a missing local file is written, an empty
    // one is left alone.
    ConfigLoadResult result = Load(ConfigLoadStatus::Defaults);
    result.emptyFile = true;
    return result;
}

ConfigRedirect Redirect(ConfigRedirectStatus status) {
    ConfigRedirect redirect;
    redirect.status = status;
    // Only a stub names another file. The other statuses leave the target path as constructed.
    if (status == ConfigRedirectStatus::Stub) redirect.targetPath = u"D:\\cfg\\main.toml";
    return redirect;
}

// The same Defaults status leads to three outcomes: a missing local file is created, an empty one
// is used as it is, and a missing file behind a redirect fails, since defaults must not be written
// to a place the stub merely points at.
TEST(ConfigLoadDecisions, StartUpSeedsOnlyAMissingLocalFile) {
    const struct {
        const char* name;
        ConfigLoadResult load;
        bool throughStub;
        StartupLoadAction action;
        // Compared in every row, so the successful rows also demand that the details stay empty.
        // The missing redirect target is the one failure whose text comes from the decision
        // itself, because its load result carries no message.
        std::string details;
    } kRows[] = {
        {"loaded", Load(ConfigLoadStatus::Loaded), false, StartupLoadAction::Use, ""},
        {"loaded, rewrite asked", Load(ConfigLoadStatus::Loaded, true), true, StartupLoadAction::UseAndRewrite, ""},
        {"missing local file", Load(ConfigLoadStatus::Defaults), false, StartupLoadAction::WriteDefaults, ""},
        {"empty local file: run on defaults, write nothing", EmptyFile(), false, StartupLoadAction::Use, ""},
        {"file changed while read", Load(ConfigLoadStatus::Failed, false, "the file changed while it was read"), false,
         StartupLoadAction::Fail, "the file changed while it was read"},
        {"missing redirect target", Load(ConfigLoadStatus::Defaults), true, StartupLoadAction::Fail,
         "the redirected configuration file does not exist"},
        {"locked file", Load(ConfigLoadStatus::Failed, false, "could not open the file for reading", true), false,
         StartupLoadAction::Fail, "could not open the file for reading"},
        {"status unreadable", Load(ConfigLoadStatus::Failed, false, "could not query the file's status (Windows error 5)", true),
         false, StartupLoadAction::Fail, "could not query the file's status (Windows error 5)"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const StartupLoadDecision decision = DecideStartupLoad(row.load, row.throughStub);
        EXPECT_EQ(decision.action, row.action);
        EXPECT_EQ(decision.failureDetails, row.details);
    }
}

// A failure can come from the redirect or from the load. When the redirect failed there is no load
// result at all, and the kind and details are taken from the redirect.
TEST(ConfigLoadDecisions, AReloadSucceedsOrNamesItsFailureKind) {
    ConfigLoadResult syntax = Load(ConfigLoadStatus::Failed, false, "expected a value (line 3, column 7)");
    syntax.line = 3;
    syntax.column = 7;
    syntax.parseErrorText = "expected a value";
    ConfigRedirect brokenStub = Redirect(ConfigRedirectStatus::Failed);
    // No parse text is set here, so the message itself has to arrive as the details, and
    // openFailed makes the kind OpenFailed instead of Invalid.
    brokenStub.message = "could not open the file for reading";
    brokenStub.openFailed = true;
    ConfigRedirect stubSyntax = Redirect(ConfigRedirectStatus::Failed);
    stubSyntax.parseErrorText = "unterminated table";
    stubSyntax.line = 1;

    const struct {
        const char* name;
        ConfigRedirect redirect;
        // Empty in the two rows with a failed redirect, and handed to DecideReload as a null
        // pointer there.
        std::optional<ConfigLoadResult> load;
        // Protection outranks the parse error: the same syntax result gives Protected when this is
        // true and Invalid when it is false, with equal details and line.
        bool isProtected;
        bool success;
        bool saveNeeded;
        ConfigReloadFailureKind kind;
        std::string details;
        std::uint32_t line;
        // The default lets rows leave the mode out. Only the deleted local file names CreateNew,
        // which matches a file that is no longer there to be replaced.
        config::ConfigWriteMode saveMode = config::ConfigWriteMode::ReplaceExisting;
    } kRows[] = {
        {"loaded", Redirect(ConfigRedirectStatus::NotAStub), Load(ConfigLoadStatus::Loaded), false, true, false,
         ConfigReloadFailureKind::None, "", 0},
        {"loaded, rewrite asked", Redirect(ConfigRedirectStatus::Stub), Load(ConfigLoadStatus::Loaded, true), false, true,
         true, ConfigReloadFailureKind::None, "", 0},
        {"local file deleted: written again as a new file", Redirect(ConfigRedirectStatus::NotAStub),
         Load(ConfigLoadStatus::Defaults), false, true, true, ConfigReloadFailureKind::None, "", 0,
         config::ConfigWriteMode::CreateNew},
        {"local file emptied: defaults, nothing written", Redirect(ConfigRedirectStatus::NotAStub), EmptyFile(), false,
         true, false, ConfigReloadFailureKind::None, "", 0},
        {"file changed while read", Redirect(ConfigRedirectStatus::NotAStub),
         Load(ConfigLoadStatus::Failed, false, "the file changed while it was read"), false, false, false,
         ConfigReloadFailureKind::Invalid, "the file changed while it was read", 0},
        {"redirect target deleted", Redirect(ConfigRedirectStatus::Stub), Load(ConfigLoadStatus::Defaults), false,
         false, false, ConfigReloadFailureKind::RedirectTargetMissing, "", 0},
        {"protected file", Redirect(ConfigRedirectStatus::NotAStub), syntax, true, false, false,
         ConfigReloadFailureKind::Protected, "expected a value", 3},
        {"locked file", Redirect(ConfigRedirectStatus::NotAStub),
         Load(ConfigLoadStatus::Failed, false, "could not open the file for reading", true), false, false, false,
         ConfigReloadFailureKind::OpenFailed, "could not open the file for reading", 0},
        {"syntax error", Redirect(ConfigRedirectStatus::NotAStub), syntax, false, false, false,
         ConfigReloadFailureKind::Invalid, "expected a value", 3},
        {"stub cannot be opened", brokenStub, std::nullopt, false, false, false, ConfigReloadFailureKind::OpenFailed,
         "could not open the file for reading", 0},
        {"stub is not TOML", stubSyntax, std::nullopt, false, false, false, ConfigReloadFailureKind::Invalid,
         "unterminated table", 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const ReloadDecision decision =
            DecideReload(row.redirect, row.load ? &*row.load : nullptr, u"C:\\cfg\\config.toml", row.isProtected);
        EXPECT_EQ(decision.success, row.success);
        EXPECT_EQ(decision.saveNeeded, row.saveNeeded);
        // The mode has a meaning only when a save follows, so rows without one do not pin its
        // value.
        if (decision.saveNeeded) {
            EXPECT_EQ(decision.saveMode, row.saveMode);
        }
        EXPECT_EQ(decision.failure.kind, row.kind);
        EXPECT_EQ(decision.failure.details, row.details);
        EXPECT_EQ(decision.failure.line, row.line);
        // A failure names the local path given to DecideReload, even in the row where the missing
        // file is the stub's target, D:\cfg\main.toml.
        if (!row.success) {
            EXPECT_EQ(decision.failure.path, u"C:\\cfg\\config.toml");
        }
    }
}

}  // namespace
}  // namespace vn::app
