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
// runaway file cannot exhaust the memory of the program (exactly 64 MiB is read). The same limit binds
// every writer of the file: the program never writes a configuration that it would refuse to read at
// the next start. It lies far above what a loadable file becomes when the program prints it again (the
// printed form of a sparse hand-written file is a few times its size) and equals the protected format's
// body limit.
inline constexpr std::uint64_t kMaxConfigFileBytes = 64ull * 1024 * 1024;
// Above this size the configuration window can neither open nor save the file; the program runs with it
// and tells the user once. A protected file may be larger by its 64-byte header.
inline constexpr std::uint64_t kConfigWindowLimitBytes = 8ull * 1024 * 1024;
inline constexpr std::uint64_t kProtectedHeaderBytes = 64;
constexpr bool ExceedsConfigWindowLimit(std::uint64_t fileBytes, bool protectedFile) {
    return fileBytes > kConfigWindowLimitBytes + (protectedFile ? kProtectedHeaderBytes : 0);
}
// True when the text may be written as config.toml (it is not larger than the read cap).
constexpr bool FitsConfigFile(std::string_view utf8Text) { return utf8Text.size() <= kMaxConfigFileBytes; }

// English texts of the store (they travel into the load-failure details and logs; not localized).
inline constexpr std::string_view kOpenFailedMessage = "could not open the file for reading";
inline constexpr std::string_view kReadFailedMessage = "could not read the whole file";
// Fewer bytes arrived than the file held a moment before: another program is rewriting it in place (an
// editor or a sync tool truncates, then writes). Taking that for an empty file would run on defaults and
// write them over the text being saved.
inline constexpr std::string_view kChangedWhileReadMessage = "the file changed while it was read";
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
    // Defaults only: the file is there but holds nothing. Nothing is written over it at once (it may be
    // another program's save under way); the first real save writes it.
    bool emptyFile = false;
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

// After the read: a failure when fewer bytes arrived than the status query reported (the file is being
// rewritten), else nothing and the bytes are parsed.
std::optional<ConfigLoadResult> LoadDecisionAfterRead(const FileProbe& probe, std::uint64_t bytesRead);

// A failed load result with that reason (defaults stay in the caller's record).
ConfigLoadResult FailedLoad(std::string message, bool openFailed);

// How a configuration is written: over the file that is there, or as a new file that never replaces one
// (a new default configuration, written because none was found, must not land on a file that appeared
// or was being saved meanwhile).
enum class ConfigWriteMode : std::uint8_t { ReplaceExisting, CreateNew };

// What a file on disk is for a writer: the choice between the plain and the protected writer is made
// from it. Unknown (the file is there but cannot be read just now) writes nothing: guessing "plain" would
// put clear text over a protected file that a backup or scanner holds for a moment.
enum class FileProtection : std::uint8_t { Plain, Protected, Unknown };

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

// Reads text as a possible stub: a root table `config_location` holding a non-empty string `path`. A text
// that does not contain "config_location" at all is not parsed (every save looks at the file first, and
// parsing a large configuration only to find no stub costs the main thread dearly).
ConfigRedirect ParseConfigRedirectText(std::string_view utf8Text, std::u16string_view stubPath);

// The stub's comment header, an empty line and [config_location] with path (written as given).
std::string BuildRedirectStubText(std::u16string_view targetPath);

}  // namespace vn::config
