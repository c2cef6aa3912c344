// Queued configuration saves: the generation rule, the job's choice of writer and password, and the
// queue and the rule together: a burst writes the newest state, and no older generation ever lands on a
// newer one.
#include "App/Shell/SettingsSave.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/ProtectedFileWriteQueue.h"

namespace vn::app {
namespace {

// A disk that records each write: the settings' renderer_plugin names what was written.
class RecordingWriter final : public ISettingsFileWriter {
public:
    struct Write {
        std::u16string path;
        std::string written;
        std::u16string password;
        bool lockHeld = false;
        config::ConfigWriteMode mode = config::ConfigWriteMode::ReplaceExisting;
    };

    config::FileProtection protection = config::FileProtection::Plain;
    std::function<void()> duringWrite;  // runs inside the write (another thread's move, made to interleave)
    std::vector<bool> notes;            // stillNewest of each NoteSettingsFileWritten
    std::optional<std::u16string> cachedPassword;
    std::u16string passwordThatOpens = u"open sesame";
    bool writeSucceeds = true;
    std::mutex* passwordMutex = nullptr;

    config::FileProtection ProtectionOf(std::u16string_view) override { return protection; }
    std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view,
                                                               const config::SecurePasswordBuffer& candidate) override {
        if (cachedPassword) return config::SecurePasswordBuffer(*cachedPassword);
        if (candidate.Reveal() == passwordThatOpens) return config::SecurePasswordBuffer(candidate.Reveal());
        return std::nullopt;
    }
    bool WriteSettingsFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password,
                           config::FileProtection written, config::ConfigWriteMode mode) override {
        if (duringWrite) duringWrite();
        std::lock_guard lock(mutex_);
        EXPECT_EQ(written, protection);  // the write goes by the one answer the save asked for
        const bool lockHeld = passwordMutex && !passwordMutex->try_lock();
        if (passwordMutex && !lockHeld) passwordMutex->unlock();
        if (writeSucceeds)
            writes_.push_back({std::u16string(path), settings.renderer_plugin, std::u16string(password), lockHeld, mode});
        return writeSucceeds;
    }
    void NoteSettingsFileWritten(std::u16string_view, bool stillNewest) override {
        std::lock_guard lock(mutex_);
        notes.push_back(stillNewest);
    }
    std::vector<Write> Writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::vector<Write> writes_;
};

SettingsSaveJob MakeJob(SaveGenerations& generations, std::string name, std::u16string password = {},
                        std::function<void(QueuedConfigSaveOutcome)> completion = {}) {
    auto settings = std::make_shared<config::Settings>();
    settings->renderer_plugin = std::move(name);
    auto snapshot = std::make_shared<const SettingsSnapshot>(
        SettingsSnapshot{std::move(settings), u"C:\\cfg\\config.toml", generations.Next()});
    return {std::move(snapshot), std::make_shared<const config::SecurePasswordBuffer>(password),
            config::ConfigWriteMode::ReplaceExisting, std::move(completion)};
}

TEST(SaveGenerations, SnapshotsGrowAndTheMarkOnlyRises) {
    SaveGenerations generations;
    EXPECT_EQ(generations.Next(), 1u);  // the first snapshot of a run
    EXPECT_EQ(generations.Next(), 2u);
    EXPECT_EQ(generations.Next(), 3u);
    const struct {
        std::uint64_t claim;
        bool allowed;
        std::uint64_t markAfter;
    } kRows[] = {{1, true, 1}, {3, true, 3}, {2, false, 3}, {3, true, 3}, {0, false, 3}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.claim);
        EXPECT_EQ(generations.Claim(row.claim), row.allowed);
        EXPECT_EQ(generations.Mark(), row.markAfter);
    }
    generations.RaiseMark(2);
    EXPECT_EQ(generations.Mark(), 3u);  // never lowered
    generations.SupersedeEarlierSaves();
    EXPECT_EQ(generations.Mark(), 4u);
    EXPECT_FALSE(generations.Claim(3));
    EXPECT_TRUE(generations.Claim(generations.Next()));
}

TEST(QueuedSettingsSave, TheFileOnDiskChoosesTheWriterAndThePassword) {
    using enum config::FileProtection;
    const struct {
        const char* name;
        config::FileProtection protection;
        std::optional<std::u16string> cached;
        std::u16string jobPassword;
        bool writeSucceeds;
        QueuedConfigSaveOutcome outcome;
        std::u16string writtenWith;
    } kRows[] = {
        {"plain file", Plain, std::nullopt, u"", true, QueuedConfigSaveOutcome::Written, u""},
        {"plain file, password ignored", Plain, std::nullopt, u"open sesame", true, QueuedConfigSaveOutcome::Written,
         u""},
        {"protected, cached password", Protected, u"cached", u"", true, QueuedConfigSaveOutcome::Written, u"cached"},
        {"protected, job's password opens it", Protected, std::nullopt, u"open sesame", true,
         QueuedConfigSaveOutcome::Written, u"open sesame"},
        {"protected, wrong password", Protected, std::nullopt, u"guess", true, QueuedConfigSaveOutcome::NoPassword, u""},
        {"protected, no password", Protected, std::nullopt, u"", true, QueuedConfigSaveOutcome::NoPassword, u""},
        // A file that cannot be read just now may be protected: nothing is written over it.
        {"protection unknown", Unknown, u"cached", u"open sesame", true, QueuedConfigSaveOutcome::WriteFailed, u""},
        {"write fails", Plain, std::nullopt, u"", false, QueuedConfigSaveOutcome::WriteFailed, u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SaveGenerations generations;
        std::mutex passwordMutex;
        RecordingWriter writer;
        writer.protection = row.protection;
        writer.cachedPassword = row.cached;
        writer.writeSucceeds = row.writeSucceeds;
        writer.passwordMutex = &passwordMutex;
        std::optional<QueuedConfigSaveOutcome> reported;
        bool lockFreeInCompletion = false;
        const SettingsSaveJob job = MakeJob(generations, "state", row.jobPassword, [&](QueuedConfigSaveOutcome outcome) {
            reported = outcome;
            lockFreeInCompletion = passwordMutex.try_lock();
            if (lockFreeInCompletion) passwordMutex.unlock();
        });
        EXPECT_EQ(RunQueuedSettingsSave(job, generations, passwordMutex, writer), row.outcome);
        EXPECT_EQ(reported, row.outcome);
        EXPECT_TRUE(lockFreeInCompletion);
        EXPECT_EQ(generations.Mark(), 1u);  // raised before the write, whatever its outcome
        const auto writes = writer.Writes();
        if (row.outcome == QueuedConfigSaveOutcome::Written) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].password, row.writtenWith);
            EXPECT_TRUE(writes[0].lockHeld);  // the password-operation lock is held while writing
            EXPECT_EQ(writer.notes, std::vector<bool>{true});
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_TRUE(writer.notes.empty());
        }
    }
}

// A configuration loaded while a save was writing has its own file: the older save still counts as the
// program's own write, but does not make its path the one in use. The write mode travels with the job.
TEST(QueuedSettingsSave, ASaveOvertakenWhileWritingLeavesTheLoadedPathAlone) {
    SaveGenerations generations;
    std::mutex passwordMutex;
    RecordingWriter writer;
    SettingsSaveJob job = MakeJob(generations, "state");
    job.mode = config::ConfigWriteMode::CreateNew;
    writer.duringWrite = [&generations] { generations.SupersedeEarlierSaves(); };
    EXPECT_EQ(RunQueuedSettingsSave(job, generations, passwordMutex, writer), QueuedConfigSaveOutcome::Written);
    EXPECT_EQ(writer.notes, std::vector<bool>{false});
    ASSERT_EQ(writer.Writes().size(), 1u);
    EXPECT_EQ(writer.Writes()[0].mode, config::ConfigWriteMode::CreateNew);
}

TEST(QueuedSettingsSave, ASnapshotOlderThanTheMarkIsSkipped) {
    SaveGenerations generations;
    std::mutex passwordMutex;
    RecordingWriter writer;
    const SettingsSaveJob older = MakeJob(generations, "older");
    const SettingsSaveJob newer = MakeJob(generations, "newer");
    EXPECT_EQ(RunQueuedSettingsSave(newer, generations, passwordMutex, writer), QueuedConfigSaveOutcome::Written);
    EXPECT_EQ(RunQueuedSettingsSave(older, generations, passwordMutex, writer), QueuedConfigSaveOutcome::Superseded);
    // A loaded configuration applied after a snapshot was taken supersedes it too.
    const SettingsSaveJob beforeReload = MakeJob(generations, "before reload");
    generations.SupersedeEarlierSaves();
    EXPECT_EQ(RunQueuedSettingsSave(beforeReload, generations, passwordMutex, writer),
              QueuedConfigSaveOutcome::Superseded);
    ASSERT_EQ(writer.Writes().size(), 1u);
    EXPECT_EQ(writer.Writes()[0].written, "newer");
}

// The queue and the rule together, with drains on threads of their own while snapshots keep coming.
TEST(QueuedSettingsSave, BurstsCoalesceAndNoOlderGenerationIsWrittenOverANewerOne) {
    struct Threads {
        std::mutex mutex;
        std::vector<std::thread> running;
        ~Threads() {
            for (std::thread& thread : running) thread.join();
        }
    };
    const int kRounds[] = {1, 2, 50, 400};
    for (const int count : kRounds) {
        SCOPED_TRACE(count);
        SaveGenerations generations;
        std::mutex passwordMutex;
        RecordingWriter writer;
        std::mutex outcomesMutex;
        std::vector<QueuedConfigSaveOutcome> outcomes;
        {
            auto threads = std::make_shared<Threads>();
            ProtectedFileWriteQueue queue([threads](ProtectedFileWriteQueue& target) {
                std::lock_guard lock(threads->mutex);
                threads->running.emplace_back([&target] { target.Drain(); });
                return true;
            });
            for (int i = 1; i <= count; ++i) {
                SettingsSaveJob job = MakeJob(generations, std::to_string(i), {}, [&](QueuedConfigSaveOutcome outcome) {
                    std::lock_guard lock(outcomesMutex);
                    outcomes.push_back(outcome);
                });
                (void)queue.Enqueue(SaveSlot::Config, [&, job = std::move(job)] {
                    RunQueuedSettingsSave(job, generations, passwordMutex, writer);
                });
            }
            queue.Flush();
            const auto writes = writer.Writes();
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.back().written, std::to_string(count));  // the newest state landed last
            for (std::size_t i = 1; i < writes.size(); ++i)
                EXPECT_LT(std::stoi(writes[i - 1].written), std::stoi(writes[i].written));
            std::lock_guard lock(outcomesMutex);
            // Replaced jobs report nothing; every job that ran wrote (snapshots arrive in order).
            EXPECT_EQ(outcomes.size(), writes.size());
        }
    }
}

}  // namespace
}  // namespace vn::app
