/*
 * Exercises the tray's password operations on real files in a scratch folder, with a fake host in
 * place of the running program. Each test goes through the fixture's Run, which hands over the
 * config path, the current and the new password, a mutex and the host, or else calls
 * ProtectFilesWithPassword directly with a snapshot it built. Results are read back from three
 * places: the files on disk, the process-wide PasswordCache, and the host's save generations,
 * which decide whether a save queued earlier may still write. Set has to succeed before Change or
 * Remove has a password to check.
 */
#include "App/Shell/TrayPasswordOperations.h"

#include <gtest/gtest.h>

#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::app {
namespace {

using config::testing::ScratchFolder;

// Keeps no state and accepts any text. Its text lacks the selected_tab line that SetUp puts in
// console.toml, so finding that line after an operation shows the file's own content was carried
// through.
class FakeConsoleStore final : public config::IConsoleSettingsStore {
public:
    std::string DefaultStateText() const override { return "# console\n"; }
    std::string CurrentStateText() const override { return "# console\n"; }
    bool LoadStateText(std::string_view) override { return true; }
};

class FakeHost final : public ITrayPasswordHost {
public:
    explicit FakeHost(std::u16string path) : path_(std::move(path)) {}
    std::u16string CurrentConfigFilePath() override { return path_; }
    std::optional<SettingsSnapshot> TakeSnapshotOnMainThread() override {
        // Stands for a main thread that gives no answer; the operation then has no settings to
        // write.
        if (mainThreadBusy) return std::nullopt;
        // The number comes from the same counter the tests draw from, so a snapshot is newer than
        // a save a test queued before the call.
        return SettingsSnapshot{std::make_shared<const config::Settings>(), path_, generations.Next()};
    }
    SaveGenerations& Generations() override { return generations; }
    void SetEffectiveConfigPath(std::u16string path) override { effectivePath = std::move(path); }
    void NoteConfigFileWritten(std::u16string_view) override { ++writesNoted; }
    void RememberFileStamp(std::u16string_view) override {}
    const config::IConsoleSettingsStore& ConsoleStore() override { return console_; }

    SaveGenerations generations;
    bool mainThreadBusy = false;
    std::u16string effectivePath;
    int writesNoted = 0;

private:
    std::u16string path_;
    FakeConsoleStore console_;
};

// Any result but Decrypted gives "<no>", a wrong password included. None of the fixture's files
// holds that text, so it can't be mistaken for content.
std::string Decrypted(const std::u16string& path, std::u16string_view password) {
    std::string plain;
    return config::ReadProtectedFile(path, std::u16string(password), plain) == config::ProtectedReadResult::Decrypted
               ? plain
               : "<no>";
}

class TrayPasswordOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is shared by the whole process: 60 seconds outlasts a test, and clearing it
        // here and in TearDown keeps one test's password from reaching the next.
        config::PasswordCache::Instance().SetLifetimeSeconds(60);
        config::PasswordCache::Instance().Clear();
        folder.Write("config.toml", "[general]\n");
        folder.Write("console.toml", "# console\nselected_tab = 1\n");
        folder.Write("autocorrect.txt", "teh\tthe\n");
    }
    void TearDown() override { config::PasswordCache::Instance().Clear(); }
    TrayPasswordOutcome Run(TrayPasswordOperation operation, std::u16string current, std::u16string fresh) {
        return RunTrayPasswordOperation(operation, host.CurrentConfigFilePath(), std::move(current), std::move(fresh),
                                        mutex, host);
    }
    ScratchFolder folder;
    // Must stay declared after folder, whose path it takes while being constructed.
    FakeHost host{folder.Path("config.toml")};
    std::mutex mutex;
};

TEST_F(TrayPasswordOperationsTest, SetProtectsAllThreeCachesAndSkipsAnEarlierSave) {
    // Plays a save that was queued before the password was set and has not yet written.
    const std::uint64_t queuedBefore = host.generations.Next();
    ASSERT_EQ(Run(TrayPasswordOperation::Set, u"", u"pw"), TrayPasswordOutcome::Done);
    for (const char* name : {"config.toml", "console.toml", "autocorrect.txt"})
        EXPECT_TRUE(config::IsProtectedFile(folder.Path(name))) << name;
    EXPECT_EQ(Decrypted(folder.Path("autocorrect.txt"), u"pw"), "teh\tthe\n");
    EXPECT_NE(Decrypted(folder.Path("config.toml"), u"pw"), "<no>");
    EXPECT_FALSE(host.generations.Claim(queuedBefore)) << "a save queued before must not write plain text";
    std::u16string cached;
    ASSERT_TRUE(config::PasswordCache::Instance().TryGet(cached));
    EXPECT_EQ(cached, u"pw");
    EXPECT_EQ(host.effectivePath, folder.Path("config.toml"));

    // The files are protected by now, so a second Set is turned down even with the same password.
    EXPECT_EQ(Run(TrayPasswordOperation::Set, u"", u"pw"), TrayPasswordOutcome::ProtectionChanged);
}

TEST_F(TrayPasswordOperationsTest, ChangeWithAWrongCurrentPasswordChangesNothing) {
    ASSERT_EQ(Run(TrayPasswordOperation::Set, u"", u"old"), TrayPasswordOutcome::Done);
    // Raw bytes of the three files joined, so a rewrite of any one of them that altered its bytes
    // would show.
    const std::string before = folder.Read("config.toml") + folder.Read("console.toml") + folder.Read("autocorrect.txt");
    EXPECT_EQ(Run(TrayPasswordOperation::Change, u"wrong", u"new"), TrayPasswordOutcome::WrongCurrentPassword);
    EXPECT_EQ(Run(TrayPasswordOperation::Remove, u"wrong", u""), TrayPasswordOutcome::WrongCurrentPassword);
    EXPECT_EQ(folder.Read("config.toml") + folder.Read("console.toml") + folder.Read("autocorrect.txt"), before);
}

TEST_F(TrayPasswordOperationsTest, ChangeReEncryptsAndRemoveLeavesPlainFilesAndAnEmptyCache) {
    ASSERT_EQ(Run(TrayPasswordOperation::Set, u"", u"old"), TrayPasswordOutcome::Done);
    ASSERT_EQ(Run(TrayPasswordOperation::Change, u"old", u"new"), TrayPasswordOutcome::Done);
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"new"), "# console\nselected_tab = 1\n");
    EXPECT_EQ(Decrypted(folder.Path("autocorrect.txt"), u"old"), "<no>");
    std::u16string cached;
    ASSERT_TRUE(config::PasswordCache::Instance().TryGet(cached));
    EXPECT_EQ(cached, u"new");

    ASSERT_EQ(Run(TrayPasswordOperation::Remove, u"new", u""), TrayPasswordOutcome::Done);
    EXPECT_EQ(folder.Read("autocorrect.txt"), "teh\tthe\n");
    EXPECT_EQ(folder.Read("console.toml"), "# console\nselected_tab = 1\n");
    EXPECT_FALSE(config::IsProtectedFile(folder.Path("config.toml")));
    EXPECT_FALSE(config::PasswordCache::Instance().TryGet(cached));
    // With the files plain again there is no password to compare, so the answer is
    // ProtectionChanged and not WrongCurrentPassword.
    EXPECT_EQ(Run(TrayPasswordOperation::Change, u"new", u"x"), TrayPasswordOutcome::ProtectionChanged);
}

TEST_F(TrayPasswordOperationsTest, ARefusedSetLeavesASaveQueuedBeforeItToGo) {
    ASSERT_EQ(Run(TrayPasswordOperation::Set, u"", u"pw"), TrayPasswordOutcome::Done);
    folder.Write("other.toml", "[general]\n");
    // Each row has a single ground for refusal. The last can't be reached through Run, because the
    // fake host's snapshots always carry settings.
    const struct { const char* name; std::u16string path; std::u16string password; bool settings; } kRefusals[] = {
        {"config.toml protected already", folder.Path("config.toml"), u"again", true},
        {"an empty password", folder.Path("other.toml"), u"", true},
        {"no settings", folder.Path("other.toml"), u"pw", false},
    };
    for (const auto& row : kRefusals) {
        SCOPED_TRACE(row.name);
        // Drawn before the snapshot's number, and anew in each round, so a claim made in one round
        // doesn't spoil the next.
        const std::uint64_t queuedBefore = host.generations.Next();
        SettingsSnapshot snapshot{row.settings ? std::make_shared<const config::Settings>() : nullptr, row.path,
                                  host.generations.Next()};
        const std::string before = folder.Read("config.toml");
        EXPECT_FALSE(ProtectFilesWithPassword(snapshot, row.password, host));
        EXPECT_EQ(folder.Read("config.toml"), before);
        EXPECT_FALSE(config::IsProtectedFile(folder.Path("other.toml")));
        // A refusal must leave the snapshot's newer number unclaimed; otherwise the older save
        // would be dropped although nothing had been written in its place.
        EXPECT_TRUE(host.generations.Claim(queuedBefore)) << "the save queued before still writes";
    }
}

TEST_F(TrayPasswordOperationsTest, ABusyMainThreadFailsTheSet) {
    host.mainThreadBusy = true;
    EXPECT_EQ(Run(TrayPasswordOperation::Set, u"", u"pw"), TrayPasswordOutcome::Failed);
    EXPECT_FALSE(config::IsProtectedFile(folder.Path("config.toml")));
}

}  // namespace
}  // namespace vn::app
