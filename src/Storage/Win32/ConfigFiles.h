#pragma once
// The file side of the configuration store: loading config.toml (with its size cap), saving it through
// the atomic writer, reading and writing the redirect stub, moving an unusable file out of the way, and
// the two swaps the load-failure flow offers (point the local file at another configuration; start over
// with a new default file). Stateless: every operation takes paths and returns a result record.
//
// Thread: any.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Settings/Settings.h"

namespace vn::config {

// settings is always replaced: by the file's record, or by defaults. A file that is not certainly absent
// but whose status cannot be read is a failure, not a missing file.
ConfigLoadResult LoadConfigFile(std::u16string_view path, Settings& settings);

// Writes the whole text of config.toml through the atomic writer, flushed. A text larger than the read
// cap is refused (false, nothing written): the next start could not read it.
bool WriteConfigText(std::u16string_view path, std::string_view utf8Text,
                     ConfigWriteMode mode = ConfigWriteMode::ReplaceExisting);

// SerializeConfig through WriteConfigText.
bool SaveConfigFile(std::u16string_view path, const Settings& settings,
                    ConfigWriteMode mode = ConfigWriteMode::ReplaceExisting);

ConfigRedirect ReadConfigRedirect(std::u16string_view path);
bool WriteConfigRedirectStub(std::u16string_view stubPath, std::u16string_view targetPath);

// Renames the file to "<name>.broken-<local date and time>[-n].bak" beside it, never replacing a file.
// The new path, or nothing when the file is not there, its status cannot be read, or the rename failed.
std::optional<std::u16string> MoveBrokenConfigAside(std::u16string_view path);

// What the file at the path is for a writer: Plain when it is absent, a folder or a file that does not
// begin with the protected-file magic; Protected when it does; Unknown when its status or its first bytes
// cannot be read.
FileProtection ProbeFileProtection(std::u16string_view path);


enum class RedirectConfigOutcome : std::int32_t {
    StubWritten = 0,
    SameFile = 1,          // the chosen file is the configuration file itself: nothing changed
    MoveAsideFailed = 2,   // the existing file could not be moved aside (or its status read)
    StubWriteFailed = 3,   // the stub could not be written; a moved file was put back
};

struct RedirectConfigResult {
    RedirectConfigOutcome outcome = RedirectConfigOutcome::StubWriteFailed;
    // Where an existing file was moved; empty when nothing moved. After a failure it is set only when
    // the file could not be put back, so that the user is told where the configuration now is.
    std::u16string backupPath;
};

// Makes the configuration file a redirect stub naming target. An ordinary (or unreadable) file there is
// moved aside first; an existing stub is overwritten.
RedirectConfigResult RedirectConfigToFile(std::u16string_view configPath, std::u16string_view targetPath);

enum class ReplaceConfigOutcome : std::int32_t {
    Written = 0,
    MoveAsideFailed = 1,  // the existing file could not be moved aside (or its status read)
    WriteFailed = 2,      // the new file could not be written; a moved file was put back
};

struct ReplaceConfigResult {
    ReplaceConfigOutcome outcome = ReplaceConfigOutcome::WriteFailed;
    std::u16string backupPath;  // as in RedirectConfigResult
};

// Moves an existing file aside and writes settings as a new configuration file in its place.
ReplaceConfigResult ReplaceConfigWithSettings(std::u16string_view configPath, const Settings& settings);

}  // namespace vn::config
