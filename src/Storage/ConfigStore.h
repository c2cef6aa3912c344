#pragma once
// The text side of the configuration store: config.toml's bytes to a checked Settings record with a
// report of what was wrong, a record back to the whole file, and the redirect stub (a config.toml that
// only names the real configuration file elsewhere). The file side (opening, reading with its size cap,
// moving broken files aside) is Storage/Win32/ConfigFiles.h; the decisions it takes from a file's status
// are here, so that they are the same on every platform and tested natively.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/ConfigIssue.h"
#include "Storage/FileProbe.h"
#include "Settings/Settings.h"

namespace vn::config {

// config.toml is read whole into memory; a file above this size is refused rather than read, so that a
// runaway file cannot exhaust the memory of the program (exactly 8 MiB is read).
inline constexpr std::uint64_t kMaxConfigFileBytes = 8ull * 1024 * 1024;

// English texts of the store (they travel into the load-failure details and logs; not localized).
inline constexpr std::string_view kOpenFailedMessage = "could not open the file for reading";
inline constexpr std::string_view kReadFailedMessage = "could not read the whole file";
std::string StatusFailedMessage(std::uint32_t win32Error);
std::string TooLargeMessage();
// The parser's description, " (line ", line, ", column ", column, ")".
std::string SyntaxErrorMessage(std::string_view description, std::uint32_t line, std::uint32_t column);

enum class ConfigLoadStatus : std::int32_t {
    Loaded = 0,    // parsed into the record, possibly with issues
    Defaults = 1,  // the file does not exist or is empty: the record holds defaults
    Failed = 2,    // the file is unusable (status unreadable, too large, cannot be opened or read, not TOML)
};

struct ConfigLoadResult {
    ConfigLoadStatus status = ConfigLoadStatus::Defaults;
    // Failed: the reason. Loaded: every issue's short text joined by "; ". Otherwise empty.
    std::string message;
    bool openFailed = false;  // the file is there but could not be opened or read
    std::uint32_t line = 0;   // of a TOML syntax error
    std::uint32_t column = 0;
    std::string parseErrorText;  // the parser's description alone
    bool discardedGlobalGroups = false;
    bool removedProfileIds = false;
    std::vector<std::string> profileIdCleanups;
    ConfigIssueList loadIssues;   // the readers' and the repairs' issues
    ConfigIssueList checkIssues;  // the checks' issues
    bool rewriteRequested = false;  // Loaded only: write the record back to the file at once
};

// Parses text into settings (always replaced: by the text's record or by defaults). sourcePath names the
// file in parser messages and may be empty. rewriteRequested, when given, receives the reader's request.
ConfigLoadResult ParseConfigText(std::string_view utf8Text, Settings& settings, std::u16string_view sourcePath,
                                 bool* rewriteRequested = nullptr);

// The whole config.toml: header comment, the printed document, gesture names beside references.
std::string SerializeConfig(const Settings& settings);

// What the loader does with a file of that status before reading it: a result to return at once
// (missing or empty: defaults; status unreadable or too large: failed), or nothing to go on and read it.
// Only a file that is certainly absent counts as missing: a status that cannot be read is a failure, so
// that a locked or unreachable configuration is never replaced by a new default one.
std::optional<ConfigLoadResult> LoadDecisionForProbe(const FileProbe& probe);

// A failed load result with that reason (defaults stay in the caller's record).
ConfigLoadResult FailedLoad(std::string message, bool openFailed);

enum class ConfigRedirectStatus : std::int32_t {
    NotAStub = 0,  // an ordinary configuration file, or no file
    Stub = 1,      // the file names the configuration to use
    Failed = 2,    // the file's status cannot be read, it cannot be opened or read, or it is not TOML
};

struct ConfigRedirect {
    ConfigRedirectStatus status = ConfigRedirectStatus::NotAStub;
    std::u16string targetPath;  // Stub: the target; a relative one resolved against the stub's folder
    std::string message;
    bool openFailed = false;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string parseErrorText;
};

// The same rule for the stub reader: nothing for a file to read; NotAStub for a missing file; Failed for a
// status that cannot be read (a save must then keep to the file in use rather than replace a stub it
// could not see) or a file above the size cap.
std::optional<ConfigRedirect> RedirectDecisionForProbe(const FileProbe& probe);

// Reads text as a possible stub: a root table `config_location` holding a non-empty string `path`.
ConfigRedirect ParseConfigRedirectText(std::string_view utf8Text, std::u16string_view stubPath);

// The stub's comment header, an empty line and [config_location] with path (written as given).
std::string BuildRedirectStubText(std::u16string_view targetPath);

}  // namespace vn::config
