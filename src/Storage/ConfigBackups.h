#pragma once
// Dated copies of the configuration, made at each orderly exit in the "Backup" folder beside it, with
// a copy of autocorrect.txt of the same stamp and a ".sha256" fingerprint file. A copy is made only when
// the configuration's canonical content (or autocorrect.txt) differs from the newest backup; the newest
// 10 stay. When the files are protected with a password the plain copies made before are deleted.
// A backup name is only ever created by renaming a finished ".partial" copy.
//
// Thread: the caller's (shutdown; the thread that protects the files). Stateless apart from the disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Settings.h"

namespace vn::config {

inline constexpr std::size_t kConfigBackupsKept = 10;

enum class ConfigBackupStatus : std::int32_t { Created = 0, Unchanged = 1, NoConfigFile = 2, Failed = 3 };

struct ConfigBackupResult {
    ConfigBackupStatus status = ConfigBackupStatus::Failed;
    std::u16string backupPath;  // Created: the new one; Unchanged: the newest existing one
    std::uint64_t removedCount = 0;
    std::string message;  // Failed only (English)
};

// nowUnix100ns: 100-nanosecond units since 1970-01-01 UTC.
ConfigBackupResult CreateConfigBackup(std::u16string_view configPath, const Settings& settings,
                                      std::uint64_t nowUnix100ns);
// Deletes the unprotected configuration and autocorrect backups; returns how many (fingerprints uncounted).
std::uint64_t DeletePlainConfigBackups(std::u16string_view configPath);

std::u16string ConfigBackupFolder(std::u16string_view configPath);
// stem "." 8 digits "T" 6 digits "Z" extension, exactly.
bool IsConfigBackupName(std::u16string_view name, std::u16string_view stem, std::u16string_view extension);
// The backups in folder of the family of familyPath's stem and extension, oldest first.
std::vector<std::u16string> ListConfigBackups(std::u16string_view folder, std::u16string_view familyPath);
std::u16string ConfigBackupName(std::u16string_view stem, std::u16string_view extension, std::uint64_t nowUnix100ns);
std::u16string AutocorrectBackupPathFor(std::u16string_view backupPath, std::u16string_view configPath);
// 64 lower-case hex digits; empty when the provider fails.
std::string Sha256Hex(std::string_view bytes);
// The configuration fingerprint, "+" and autocorrect.txt's hash when that file exists; empty on failure.
std::string BackupFingerprint(std::u16string_view configPath, const Settings& settings);

}  // namespace vn::config
