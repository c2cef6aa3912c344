/*
 * Checks how dated configuration backups are named, made, skipped, pruned and deleted, using files
 * in a scratch folder. The tests pass in the time of each backup, so they know its file name
 * beforehand. They write a configuration, call CreateConfigBackup and then compare both the
 * returned result and the contents of the Backup folder. Later calls in a test build on the files
 * the earlier ones left there, so the order of the steps matters.
 */
#include "Storage/ConfigBackups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::config {
namespace {

using testing::ScratchFolder;

// 2024-01-31 14:25:01 UTC as 100-ns units since 1970.
constexpr std::uint64_t kJan31 = 1706711101ull * 10000000;
// Backup names are exact to the second, so backups in one test are set at least this far apart to
// get names of their own.
constexpr std::uint64_t kSecond = 10000000;

// The error_code overload makes a missing Backup folder an empty list instead of an exception. The
// names are sorted because directory order is unspecified and one test compares the whole list.
std::vector<std::string> BackupFiles(const ScratchFolder& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Native("Backup"), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConfigBackups, NamesAndFamilies) {
    EXPECT_EQ(ConfigBackupName(u"config", u".toml", kJan31), u"config.20240131T142501Z.toml");
    EXPECT_EQ(ConfigBackupName(u"myconfig", u"", kJan31), u"myconfig.20240131T142501Z");
    EXPECT_TRUE(IsConfigBackupName(u"config.20240131T142501Z.toml", u"config", u".toml"));
    // Each name breaks one rule: text after the extension, a letter among the date digits, X in
    // place of T, a capital in the stem, a hyphen in place of the dot, and no final Z.
    for (const std::u16string_view nearMiss : {u"config.20240131T142501Z.toml.bak", u"config.2024013AT142501Z.toml",
                                               u"config.20240131X142501Z.toml", u"Config.20240131T142501Z.toml",
                                               u"config-20240131T142501Z.toml", u"config.20240131T142501.toml"})
        EXPECT_FALSE(IsConfigBackupName(nearMiss, u"config", u".toml")) << std::string(nearMiss.begin(), nearMiss.end());
    // The list's backup takes its stamp from the configuration's backup, so the two can be paired
    // by name.
    EXPECT_EQ(AutocorrectBackupPathFor(u"C:\\cfg\\Backup\\config.20240131T142501Z.toml", u"C:\\cfg\\config.toml"),
              u"C:\\cfg\\Backup\\autocorrect.20240131T142501Z.txt");
    EXPECT_EQ(Sha256Hex("abc").size(), 64u);
}

TEST(ConfigBackups, OneBackupPerChangeAndCrLfFingerprintsStillMatch) {
    ScratchFolder folder;
    const std::u16string config = folder.Path("config.toml");
    Settings settings;
    // Without a configuration nothing is made, not even the Backup folder.
    EXPECT_EQ(CreateConfigBackup(config, settings, kJan31).status, ConfigBackupStatus::NoConfigFile);
    EXPECT_FALSE(folder.Exists("Backup"));

    folder.Write("config.toml", "[general]\npassword_cache_seconds = 5\n");
    const ConfigBackupResult first = CreateConfigBackup(config, settings, kJan31);
    ASSERT_EQ(first.status, ConfigBackupStatus::Created) << first.message;
    EXPECT_TRUE(folder.Exists("Backup/config.20240131T142501Z.toml.sha256"));

    // Only a comment changed: the canonical text is the same.
    folder.Write("config.toml", "# note\n[general]\npassword_cache_seconds = 5\n");
    const std::string fingerprint = folder.Read("Backup/config.20240131T142501Z.toml.sha256");
    // The last character of the fingerprint file gives way to CR LF. The next call must still find
    // a match, so the line ending may not count in the comparison.
    folder.Write("Backup/config.20240131T142501Z.toml.sha256", fingerprint.substr(0, fingerprint.size() - 1) + "\r\n");
    const ConfigBackupResult second = CreateConfigBackup(config, settings, kJan31 + kSecond);
    EXPECT_EQ(second.status, ConfigBackupStatus::Unchanged);
    EXPECT_EQ(second.backupPath, first.backupPath);

    // A change of autocorrect.txt alone makes a backup of both files.
    folder.Write("autocorrect.txt", "teh\tthe\n");
    const ConfigBackupResult third = CreateConfigBackup(config, settings, kJan31 + 2 * kSecond);
    ASSERT_EQ(third.status, ConfigBackupStatus::Created) << third.message;
    EXPECT_EQ(folder.Read("Backup/autocorrect.20240131T142503Z.txt"), "teh\tthe\n");
}

TEST(ConfigBackups, RetentionKeepsTenWithTheirCompanionsAndNeverTouchesNearMisses) {
    ScratchFolder folder;
    const std::u16string config = folder.Path("config.toml");
    folder.Write("config.toml", "[general]\npassword_cache_seconds = 5\n");
    folder.Write("autocorrect.txt", "teh\tthe\n");
    // Eleven old pairs, stamped from 14:24:41 (20 seconds before kJan31) to 14:24:51 (10 seconds
    // before).
    for (int i = 0; i < 11; ++i) {
        const std::u16string name = ConfigBackupName(u"config", u".toml", kJan31 - (20 - i) * kSecond);
        const std::string narrow(name.begin(), name.end());
        folder.Write("Backup/" + narrow, "old");
        // A fingerprint that cannot match makes the call below create a backup instead of
        // reporting Unchanged.
        folder.Write("Backup/" + narrow + ".sha256", "different\n");
        const std::u16string ac = ConfigBackupName(u"autocorrect", u".txt", kJan31 - (20 - i) * kSecond);
        folder.Write("Backup/" + std::string(ac.begin(), ac.end()), "old list");
    }
    folder.Write("Backup/config.20240131T142501Z.toml.bak", "user's");
    folder.Write("Backup/config.2024013xT142501Z.toml", "user's");
    const ConfigBackupResult result = CreateConfigBackup(config, Settings{}, kJan31);
    ASSERT_EQ(result.status, ConfigBackupStatus::Created) << result.message;
    // Eleven old backups and the new one make twelve, so the two oldest go to leave ten. Their
    // fingerprints and lists go with them but are not counted.
    EXPECT_EQ(result.removedCount, 2u);
    EXPECT_EQ(ListConfigBackups(folder.Path("Backup"), config).size(), 10u);
    EXPECT_EQ(ListConfigBackups(folder.Path("Backup"), folder.Path("autocorrect.txt")).size(), 10u);
    const std::vector<std::string> files = BackupFiles(folder);
    // 14:24:41 is the oldest stamp, so its fingerprint must have gone with its backup.
    EXPECT_EQ(std::count(files.begin(), files.end(), "config.20240131T142441Z.toml.sha256"), 0);
    EXPECT_TRUE(folder.Exists("Backup/config.20240131T142501Z.toml.bak"));
    EXPECT_TRUE(folder.Exists("Backup/config.2024013xT142501Z.toml"));
}

TEST(ConfigBackups, PlainBackupsGoWhenTheFilesAreProtected) {
    ScratchFolder folder;
    const std::u16string config = folder.Path("config.toml");
    folder.Write("config.toml", "[general]\n");
    folder.Write("autocorrect.txt", "teh\tthe\n");
    ASSERT_EQ(CreateConfigBackup(config, Settings{}, kJan31).status, ConfigBackupStatus::Created);
    ASSERT_EQ(WriteProtectedFile(config, "[general]\n", u"pw", testing::kTestIterations), ProtectedWriteResult::Written);
    folder.Write("autocorrect.txt", "teh\tthe\nrecieve\treceive\n");
    // This second backup holds the protected configuration, but its copy of the autocorrect list
    // is still plain text.
    ASSERT_EQ(CreateConfigBackup(config, Settings{}, kJan31 + kSecond).status, ConfigBackupStatus::Created);
    folder.Write("Backup/config.20240131T142501Z.toml.bak", "not a backup");
    EXPECT_EQ(DeletePlainConfigBackups(config), 3u);  // the plain configuration and both autocorrect copies
    // The fingerprint of the deleted plain configuration is gone too, though the count of three
    // leaves it out. The protected backup keeps its own.
    EXPECT_EQ(BackupFiles(folder), (std::vector<std::string>{"config.20240131T142501Z.toml.bak",
                                                              "config.20240131T142502Z.toml",
                                                              "config.20240131T142502Z.toml.sha256"}));
}

}  // namespace
}  // namespace vn::config
