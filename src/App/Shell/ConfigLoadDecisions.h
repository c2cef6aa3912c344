#pragma once
// What the shell does with the result of reading its configuration, at start-up and on a reload. The
// file work is done before (the stub read, the file loaded); these take the results and decide.
#include <cstdint>
#include <string>
#include <string_view>

#include "Storage/ConfigStore.h"

namespace vn::app {

inline constexpr std::string_view kRedirectTargetMissingMessage = "the redirected configuration file does not exist";

enum class StartupLoadAction : std::uint8_t {
    Use,            // run with the loaded record
    UseAndRewrite,  // run with it and write it back at once (the reader asked)
    WriteDefaults,  // the local file does not exist yet: write a new configuration there (never over a file)
    Fail,           // the load-failure flow, with the details
};

struct StartupLoadDecision {
    StartupLoadAction action = StartupLoadAction::Use;
    std::string failureDetails;
};

// The effective file was loaded (reached through a redirect stub or not). A missing file is a new
// configuration only at the local path: a stub's missing target is a failure, never seeded. An empty
// local file runs on defaults and is left as it is (another program may be saving it right now); the
// first real save writes it.
StartupLoadDecision DecideStartupLoad(const config::ConfigLoadResult& load, bool reachedThroughStub);

enum class ConfigReloadFailureKind : std::int32_t {
    None = 0,
    Protected = 1,              // the file is password-protected
    OpenFailed = 2,             // opening (or reading) the file failed
    Invalid = 3,                // the file or the stub has an error
    RedirectTargetMissing = 4,  // the stub names a file that does not exist
};

struct ConfigReloadFailure {
    ConfigReloadFailureKind kind = ConfigReloadFailureKind::None;
    std::u16string path;  // the file that was tried (the local path when the stub itself failed)
    bool openFailed = false;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string details;  // the parser's description, else the failure's message
};

struct ReloadDecision {
    bool success = false;
    bool saveNeeded = false;  // write the record back (asked by the reader, or the local file is gone)
    // How: over the file the reader asked to rewrite, or as a new file where the local file was gone.
    config::ConfigWriteMode saveMode = config::ConfigWriteMode::ReplaceExisting;
    ConfigReloadFailure failure;
};

// redirect: the stub read of the local path; load: the result of loading triedPath (null when the stub
// failed and nothing was loaded); triedPathIsProtected: whether the tried file is password-protected.
ReloadDecision DecideReload(const config::ConfigRedirect& redirect, const config::ConfigLoadResult* load,
                            std::u16string_view triedPath, bool triedPathIsProtected);

}  // namespace vn::app
