/*
 * Maps the outcome of reading the configuration to an action, without touching any file. Start-up
 * gets one action and, on failure, a text. A reload either succeeds, perhaps with a request to
 * save, or falls through to a second part that fills in the failure: first its kind, then the
 * position and details from whichever read went wrong, the stub's or the file's.
 */
#include "App/Shell/ConfigLoadDecisions.h"

namespace vn::app {

using config::ConfigLoadStatus;
using config::ConfigRedirectStatus;

StartupLoadDecision DecideStartupLoad(const config::ConfigLoadResult& load, bool reachedThroughStub) {
    switch (load.status) {
        case ConfigLoadStatus::Loaded:
            return {load.rewriteRequested ? StartupLoadAction::UseAndRewrite : StartupLoadAction::Use, {}};
        case ConfigLoadStatus::Defaults:
            if (reachedThroughStub) return {StartupLoadAction::Fail, std::string(kRedirectTargetMissingMessage)};
            return {load.emptyFile ? StartupLoadAction::Use : StartupLoadAction::WriteDefaults, {}};
        case ConfigLoadStatus::Failed: return {StartupLoadAction::Fail, load.message};
    }
    // Reached only with a status outside the enumerators, which is treated as a failure.
    return {StartupLoadAction::Fail, load.message};
}

ReloadDecision DecideReload(const config::ConfigRedirect& redirect, const config::ConfigLoadResult* load,
                            std::u16string_view triedPath, bool triedPathIsProtected) {
    ReloadDecision decision;
    // A null load counts as a failed stub, and every later use of load depends on this test having
    // ruled null out.
    const bool stubFailed = redirect.status == ConfigRedirectStatus::Failed || !load;
    if (!stubFailed) {
        switch (load->status) {
            case ConfigLoadStatus::Loaded:
                decision.success = true;
                decision.saveNeeded = load->rewriteRequested;
                return decision;
            case ConfigLoadStatus::Defaults:
                // A deleted local file is written again with the defaults, as a new file; an emptied one
                // runs on defaults and is left alone until the next real save (it may be mid-save by
                // another program). A missing target of a stub is a failure.
                if (redirect.status != ConfigRedirectStatus::Stub) {
                    decision.success = true;
                    decision.saveNeeded = !load->emptyFile;
                    // Matters only when saveNeeded is set, that is when the file is gone rather
                    // than empty.
                    decision.saveMode = config::ConfigWriteMode::CreateNew;
                    return decision;
                }
                break;
            case ConfigLoadStatus::Failed: break;
        }
    }

    ConfigReloadFailure& failure = decision.failure;
    failure.path = std::u16string(triedPath);
    const bool openFailed = stubFailed ? redirect.openFailed : load->openFailed;
    // The order decides the kind: a protected file whose load also reports openFailed is
    // Protected, not OpenFailed.
    if (triedPathIsProtected) {
        failure.kind = ConfigReloadFailureKind::Protected;
    } else if (openFailed) {
        failure.kind = ConfigReloadFailureKind::OpenFailed;
    } else if (stubFailed || load->status != ConfigLoadStatus::Defaults) {
        failure.kind = ConfigReloadFailureKind::Invalid;
    } else {
        // Defaults gets this far only through a stub, because the switch above has already
        // returned success for a local file.
        failure.kind = ConfigReloadFailureKind::RedirectTargetMissing;
    }
    if (stubFailed) {
        failure.openFailed = redirect.openFailed;
        failure.line = redirect.line;
        failure.column = redirect.column;
        // The parser's text is preferred; the general message fills in when there is none, as when
        // the file could not be opened.
        failure.details = redirect.parseErrorText.empty() ? redirect.message : redirect.parseErrorText;
    } else {
        failure.openFailed = load->openFailed;
        failure.line = load->line;
        failure.column = load->column;
        failure.details = load->parseErrorText.empty() ? load->message : load->parseErrorText;
    }
    return decision;
}

}  // namespace vn::app
