/*
 * Keeps time-stamped copies of the config file, and of the autocorrect list that belongs to it, in
 * a Backup folder, adding a set only when the fingerprint differs from that of the newest one. The
 * files of a set share one stamp: the config copy, a .sha256 file with the fingerprint and, if
 * there was a list, its copy. Listing, comparing and pruning start from the config copy's name and
 * derive the other paths from it. CreateConfigBackup therefore moves the config copy into place
 * after the list's copy. All state between calls is on disk.
 */
#include "Storage/ConfigBackups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/FileCipher.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kStampLength = 16;  // 8 digits, "T", 6 digits, "Z"

fs::path PathOf(std::u16string_view path) { return fs::path(std::u16string(path)); }

// A file name cut at its last dot. The extension keeps the dot, so stem + extension gives the name
// back: "a.b.toml" becomes "a.b" and ".toml".
struct Family {
    std::u16string stem;
    std::u16string extension;
};

// Paths are split as text, at either separator, so that a Windows path means the same everywhere.
std::u16string_view NamePart(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

// name in folder, joined with the separator the folder's path uses.
std::u16string InFolder(std::u16string_view folder, std::u16string_view name) {
    const std::size_t separator = folder.find_last_of(u"\\/");
    std::u16string path(folder);
    // A folder path without any separator gets a backslash.
    path += separator == std::u16string_view::npos ? u'\\' : folder[separator];
    path += name;
    return path;
}

Family FamilyOf(std::u16string_view path) {
    const std::u16string_view name = NamePart(path);
    const std::size_t dot = name.rfind(u'.');
    // A leading dot starts the stem, not an extension (".hidden").
    if (dot == std::u16string_view::npos || dot == 0) return {std::u16string(name), {}};
    return {std::u16string(name.substr(0, dot)), std::u16string(name.substr(dot))};
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct CivilTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
CivilTime ToCivil(std::uint64_t unixSeconds) {
    const std::int64_t days = static_cast<std::int64_t>(unixSeconds / 86400);
    const std::uint64_t secondsOfDay = unixSeconds % 86400;
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year and the
    // month arithmetic needs no leap-year case. For 951782400 seconds, days is 11016 and z is
    // 730484, which gives era 4 and doe 146096.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::uint64_t doe = static_cast<std::uint64_t>(z - era * 146097);
    // Removes the leap days before dividing by 365. In the example, (146096 - 100 + 4 - 1) / 365
    // gives yoe 399, and doy becomes 365, the last day of a leap year counted from March.
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. In the example mp is 11 and d is 365 - 337 + 1 = 29.
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year, hence the added 1: the example ends
    // as 1999 + 1, month 2, day 29.
    return {y + (m <= 2), m, d, static_cast<unsigned>(secondsOfDay / 3600), static_cast<unsigned>(secondsOfDay / 60 % 60),
            static_cast<unsigned>(secondsOfDay % 60)};
}

void AppendPadded(std::u16string& out, std::uint64_t value, int width) {
    std::u16string digits;
    // The loop runs at least once, so 0 still yields a digit. With width 2, 5 becomes "05"; a
    // value longer than the width is written in full.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
    out += digits;
}

std::string HexOf(const std::array<unsigned char, 32>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 15]);
    }
    return hex;
}

// Hashes the serialized settings rather than the file where it can, so edits that leave the parsed
// settings equal do not count as a change. For a protected file the caller's settings stand in for
// the contents, so they must match what the file holds. An empty result means failure.
std::string ConfigFingerprint(std::u16string_view configPath, const Settings& settings) {
    if (IsProtectedFile(configPath)) {
        std::string text = SerializeConfig(settings);
        // Declared after the string it guards, so it is destroyed first, while the string still
        // exists.
        ScopedWipe wipe(text);
        return Sha256Hex(text);
    }
    FileBytes file = ReadFileBytes(configPath, kMaxConfigFileBytes);
    if (file.outcome != FileBytesOutcome::Read) return {};
    Settings parsed;
    const ConfigLoadResult load = ParseConfigText(file.bytes, parsed, {});
    if (load.status == ConfigLoadStatus::Loaded) {
        std::string text = SerializeConfig(parsed);
        ScopedWipe wipe(text);
        return Sha256Hex(text);
    }
    // Text that does not load as a config is still worth a backup, so its raw bytes are hashed
    // instead.
    return Sha256Hex(file.bytes);
}

std::string TrimTrailingSpace(std::string text) {
    while (!text.empty() && std::string_view(" \t\n\r\v\f").find(text.back()) != std::string_view::npos) text.pop_back();
    return text;
}

// A missing file gives an empty string, which cannot equal a valid fingerprint. Trimming drops the
// line feed that CreateConfigBackup writes after the text.
std::string ReadFingerprintFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return TrimTrailingSpace(std::move(text));
}

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

bool RemoveCounted(const fs::path& path) {
    std::error_code error;
    // Removing a file that does not exist returns false without an error, so only files that were
    // really deleted are counted.
    return fs::remove(path, error) && !error;
}

fs::path WithSuffix(const fs::path& path, std::u16string_view suffix) {
    // Appends to the whole name instead of replacing the extension: "x.toml" becomes
    // "x.toml.sha256".
    return fs::path(path.u16string() + std::u16string(suffix));
}

std::string SystemText(const std::error_code& error) { return error.message(); }

}  // namespace

std::u16string ConfigBackupFolder(std::u16string_view configPath) { return SiblingPath(configPath, u"Backup"); }

bool IsConfigBackupName(std::u16string_view name, std::u16string_view stem, std::u16string_view extension) {
    // The exact length keeps companions out of the list: for "config" and ".toml" a name must have
    // 6 + 1 + 16 + 5 = 28 characters, so one with ".sha256" or ".partial" added fails. It also
    // keeps the index and substr calls below in bounds.
    if (name.size() != stem.size() + 1 + kStampLength + extension.size()) return false;
    if (name.substr(0, stem.size()) != stem || name[stem.size()] != u'.') return false;
    const std::u16string_view stamp = name.substr(stem.size() + 1, kStampLength);
    for (std::size_t i = 0; i < kStampLength; ++i) {
        // Only the shape is checked, 8 digits, T, 6 digits, Z; a month of 99 would pass.
        const bool ok = i == 8 ? stamp[i] == u'T' : i == 15 ? stamp[i] == u'Z' : IsAsciiDigit(stamp[i]);
        if (!ok) return false;
    }
    return name.substr(name.size() - extension.size()) == extension;
}

std::vector<std::u16string> ListConfigBackups(std::u16string_view folder, std::u16string_view familyPath) {
    std::vector<std::u16string> backups;
    const Family family = FamilyOf(familyPath);
    std::error_code error;
    fs::directory_iterator it(PathOf(folder), error);
    // A folder that is missing or cannot be opened counts as having no backups, which is the
    // normal state before the first one.
    if (error) return backups;
    for (const fs::directory_entry& entry : it) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entryError) continue;
        if (IsConfigBackupName(entry.path().filename().u16string(), family.stem, family.extension))
            backups.push_back(entry.path().u16string());
    }
    // The stamp has fixed width and runs from year to second, so text order is time order: the
    // oldest backup is first and back() is the newest.
    std::sort(backups.begin(), backups.end());
    return backups;
}

// The time is in units of 100 ns since 1970, in UTC. For example, 9517824000000000 with "config"
// and ".toml" gives "config.20000229T000000Z.toml". Fractions of a second are dropped, so two
// calls within one second give the same name.
std::u16string ConfigBackupName(std::u16string_view stem, std::u16string_view extension, std::uint64_t nowUnix100ns) {
    const CivilTime time = ToCivil(nowUnix100ns / 10000000);
    std::u16string name(stem);
    name += u'.';
    AppendPadded(name, static_cast<std::uint64_t>(time.year), 4);
    AppendPadded(name, time.month, 2);
    AppendPadded(name, time.day, 2);
    name += u'T';
    AppendPadded(name, time.hour, 2);
    AppendPadded(name, time.minute, 2);
    AppendPadded(name, time.second, 2);
    name += u'Z';
    name += extension;
    return name;
}

// Cuts the stamp out by position, just after the config's stem and dot, and puts it into the
// autocorrect list's own name. The stamp is not verified, so the path should be one that
// ConfigBackupName built or ListConfigBackups returned.
std::u16string AutocorrectBackupPathFor(std::u16string_view backupPath, std::u16string_view configPath) {
    const std::u16string_view name = NamePart(backupPath);
    const Family config = FamilyOf(configPath);
    const Family autocorrect = FamilyOf(AutocorrectListPathFor(configPath));
    std::u16string_view stamp;
    // Without the length test, substr would throw for a name shorter than the stem and dot.
    if (name.size() >= config.stem.size() + 1 + kStampLength) stamp = name.substr(config.stem.size() + 1, kStampLength);
    return SiblingPath(backupPath, autocorrect.stem + u"." + std::u16string(stamp) + autocorrect.extension);
}

std::string Sha256Hex(std::string_view bytes) {
    const auto digest = SystemFileCipher().Sha256(bytes);
    return digest ? HexOf(*digest) : std::string{};
}

// Joins the config hash and, if the list exists, "+" and the hash of the list's raw bytes, so
// adding, changing or removing the list also counts as a change.
std::string BackupFingerprint(std::u16string_view configPath, const Settings& settings) {
    std::string fingerprint = ConfigFingerprint(configPath, settings);
    if (fingerprint.empty()) return fingerprint;
    const std::u16string autocorrect = AutocorrectListPathFor(configPath);
    if (!IsRegularFile(PathOf(autocorrect))) return fingerprint;
    FileBytes file = ReadFileBytes(autocorrect, kMaxProtectedBody + kProtectedHeaderSize);
    ScopedWipe wipe(file.bytes);
    // Fails as a whole: returning the config hash alone would look the same as having no list.
    if (file.outcome != FileBytesOutcome::Read) return {};
    const std::string hash = Sha256Hex(file.bytes);
    if (hash.empty()) return {};
    return fingerprint + "+" + hash;
}

// Failures return early with a message and leave the status at its initial value. Both files are
// copied under .partial names and then renamed, so an interrupted copy is never listed as a
// backup.
ConfigBackupResult CreateConfigBackup(std::u16string_view configPath, const Settings& settings,
                                      std::uint64_t nowUnix100ns) {
    ConfigBackupResult result;
    const fs::path config = PathOf(configPath);
    if (!IsRegularFile(config)) {
        result.status = ConfigBackupStatus::NoConfigFile;
        return result;
    }
    const std::string fingerprint = BackupFingerprint(configPath, settings);
    if (fingerprint.empty()) {
        result.message = "could not read or fingerprint the config file";
        return result;
    }
    const std::u16string folder = ConfigBackupFolder(configPath);
    const std::vector<std::u16string> existing = ListConfigBackups(folder, configPath);
    // Only the newest backup is compared, so going back to older settings creates a new backup.
    if (!existing.empty() && ReadFingerprintFile(WithSuffix(PathOf(existing.back()), u".sha256")) == fingerprint) {
        result.status = ConfigBackupStatus::Unchanged;
        result.backupPath = existing.back();
        return result;
    }
    std::error_code error;
    fs::create_directories(PathOf(folder), error);
    if (error) {
        result.message = "could not create the Backup folder: " + SystemText(error);
        return result;
    }
    const Family family = FamilyOf(configPath);
    const fs::path backup = PathOf(InFolder(folder, ConfigBackupName(family.stem, family.extension, nowUnix100ns)));
    // symlink_status does not follow links, so even a link with no target counts as taken and is
    // not replaced.
    if (fs::exists(fs::symlink_status(backup, error))) {
        result.message = "a backup with this timestamp already exists";
        return result;
    }
    const fs::path autocorrect = PathOf(AutocorrectListPathFor(configPath));
    const bool hasAutocorrect = IsRegularFile(autocorrect);
    const fs::path autocorrectBackup = PathOf(AutocorrectBackupPathFor(backup.u16string(), configPath));
    const fs::path partial = WithSuffix(backup, u".partial");
    const fs::path autocorrectPartial = WithSuffix(autocorrectBackup, u".partial");
    // Run on each failure after copying starts; removing a file that was never made does no harm.
    const auto cleanUp = [&] {
        RemoveQuietly(partial);
        RemoveQuietly(autocorrectPartial);
    };

    // Overwriting lets a .partial file left by an interrupted run be replaced.
    fs::copy_file(config, partial, fs::copy_options::overwrite_existing, error);
    if (error) {
        cleanUp();
        result.message = "could not copy the config file: " + SystemText(error);
        return result;
    }
    if (hasAutocorrect) {
        fs::copy_file(autocorrect, autocorrectPartial, fs::copy_options::overwrite_existing, error);
        // The list's copy gets its final name before the config's, so a config backup that shows
        // up in the list already has its companion.
        if (!error) fs::rename(autocorrectPartial, autocorrectBackup, error);
        if (error) {
            cleanUp();
            result.message = "could not copy the autocorrect list: " + SystemText(error);
            return result;
        }
    }
    fs::rename(partial, backup, error);
    if (error) {
        cleanUp();
        // Without its config copy the list's backup would be an orphan that pruning does not find.
        if (hasAutocorrect) RemoveQuietly(autocorrectBackup);
        result.message = "could not copy the config file: " + SystemText(error);
        return result;
    }
    {
        // The inner block closes the file before pruning starts. If this write fails the backup
        // still stands; its fingerprint will not match, so the next call makes another one.
        std::ofstream out(WithSuffix(backup, u".sha256"), std::ios::binary | std::ios::trunc);
        out << fingerprint << '\n';
    }
    result.status = ConfigBackupStatus::Created;
    result.backupPath = backup.u16string();

    const std::vector<std::u16string> all = ListConfigBackups(folder, configPath);
    // The sum avoids subtracting from an unsigned size, which would wrap with fewer backups than
    // the limit. With a limit of 10 and 12 backups, entries 0 and 1, the oldest, are removed.
    for (std::size_t i = 0; i + kConfigBackupsKept < all.size(); ++i) {
        const fs::path old = PathOf(all[i]);
        // Counts config copies only; companions are removed without being counted.
        if (RemoveCounted(old)) ++result.removedCount;
        RemoveQuietly(WithSuffix(old, u".sha256"));
        RemoveQuietly(PathOf(AutocorrectBackupPathFor(all[i], configPath)));
    }
    return result;
}

// Deletes the backups that are not protected and returns how many config and list copies went;
// .sha256 files are not counted.
std::uint64_t DeletePlainConfigBackups(std::u16string_view configPath) {
    std::uint64_t deleted = 0;
    try {
        const std::u16string folder = ConfigBackupFolder(configPath);
        for (const std::u16string& backup : ListConfigBackups(folder, configPath)) {
            if (IsProtectedFile(backup)) continue;
            if (RemoveCounted(PathOf(backup))) ++deleted;
            RemoveQuietly(WithSuffix(PathOf(backup), u".sha256"));
            // A plain config copy takes its list copy along, whether or not that one is protected.
            if (RemoveCounted(PathOf(AutocorrectBackupPathFor(backup, configPath)))) ++deleted;
        }
        // A second pass by the list's own name finds plain list copies that remain, such as those
        // beside a protected config backup.
        for (const std::u16string& backup : ListConfigBackups(folder, AutocorrectListPathFor(configPath))) {
            if (IsProtectedFile(backup)) continue;
            if (RemoveCounted(PathOf(backup))) ++deleted;
        }
    } catch (const fs::filesystem_error&) {
    }
    return deleted;
}

}  // namespace vn::config
