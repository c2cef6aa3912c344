/*
 * Lets a test steer the program side of the password requests through public fields and read back
 * what happened. The operations that protect, rekey, unprotect, publish and write start with
 * Called(), which counts them and records whether the mutex was held. The file operations then
 * work on real files, while a snapshot write just records its password. A handler must hold the
 * mutex around these calls, or lockedThroughout turns false and stays so.
 */
#pragma once
// The password requests' program, faked over a temporary folder: a session host sharing the password
// cache and lock, and a password host whose operations call the protected-file set itself and record
// what the handlers asked of it.
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigWindow/EditSessionHost.h"
#include "ConfigWindow/FakeChannelHosts.h"
#include "ConfigWindow/PasswordRequestsHost.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::app::control::password_test {

// Time stands still for the cache, so no password in it can grow old during a test.
inline std::uint64_t FixedClock() { return 1000; }

class FakeConsoleStore final : public config::IConsoleSettingsStore {
public:
    std::string DefaultStateText() const override { return "# console\n"; }
    std::string CurrentStateText() const override { return "# console\n"; }
    bool LoadStateText(std::string_view) override { return true; }
};

// Whether another thread finds the lock taken (a thread may not try a std::mutex it holds itself).
inline bool HeldElsewhere(std::mutex& mutex) {
    // launch::async forces a real second thread, and get() waits for it, so the captured mutex
    // reference stays good.
    return std::async(std::launch::async, [&] {
        if (!mutex.try_lock()) return true;
        mutex.unlock();
        return false;
    }).get();
}

class FakeHost final : public IPasswordRequestsHost {
public:
    explicit FakeHost(std::u16string path) : path_(std::move(path)) {}

    std::u16string EffectiveConfigPath() override { return path_; }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings; }
    config::PasswordCache& Passwords() override { return cache; }
    std::mutex& PasswordOperationMutex() override { return mutex; }
    const config::IConsoleSettingsStore& ConsoleStore() override { return console_; }
    void NoteConfigFileWritten(std::u16string_view) override { ++writesNoted; }

    ProtectFilesOutcome ProtectFiles(std::u16string_view password) override {
        Called();
        if (!mainThreadAnswers) return ProtectFilesOutcome::MainThreadDidNotAnswer;
        if (config::IsProtectedFile(path_)) return ProtectFilesOutcome::Refused;
        // config.toml is written from the current settings first; ProtectAll then takes in the
        // other members. The cache takes the password only once both have succeeded.
        const bool written =
            config::SaveProtectedConfig(path_, *settings, password, config::testing::kTestIterations) ==
            config::ProtectedWriteResult::Written;
        if (!written || !config::ProtectedFileSet(path_).ProtectAll(password, console_))
            return ProtectFilesOutcome::Refused;
        cache.Store(password);
        return ProtectFilesOutcome::Protected;
    }
    bool ChangeFilesPassword(std::u16string_view current, std::u16string_view fresh) override {
        Called();
        const config::ProtectedFileSet set(path_);
        // Rekeying goes first, and ProtectAll then encrypts members that were still plain. An
        // empty new password stops the chain before a file is touched.
        return !fresh.empty() && set.RekeyAll(current, fresh) && set.ProtectAll(fresh, console_);
    }
    bool RemoveFilesPassword(std::u16string_view current) override {
        Called();
        return config::ProtectedFileSet(path_).UnprotectAll(current);
    }

    std::optional<PublishedCacheLifetime> PublishPasswordCacheSeconds(std::uint32_t seconds) override {
        Called();
        if (!mainThreadAnswers) return std::nullopt;
        // Published settings are shared as const, so a change goes into a copy, and whoever holds
        // the earlier pointer keeps the earlier values.
        auto copy = std::make_shared<config::Settings>(*settings);
        copy->general.password_cache_seconds = seconds;
        settings = copy;
        cache.SetLifetimeSeconds(seconds);
        return PublishedCacheLifetime{seconds, {settings, path_, ++generation}};
    }
    SnapshotWriteOutcome WriteSnapshotIfNewest(const ConfigFileSnapshot& snapshot, std::u16string_view password) override {
        Called();
        // A mark of 100 set by a test stands above a first generation of 1, so the write is
        // skipped; equal numbers still write.
        if (writtenMark > snapshot.saveGeneration) return SnapshotWriteOutcome::NewerWritten;
        // The mark and the password are recorded before the result is chosen, so a write that is
        // told to fail is seen too.
        writtenMark = snapshot.saveGeneration;
        writes.emplace_back(password);
        return writeFails ? SnapshotWriteOutcome::Failed : SnapshotWriteOutcome::Written;
    }

    config::PasswordCache cache{FixedClock};
    std::mutex mutex;
    std::shared_ptr<const config::Settings> settings = std::make_shared<config::Settings>();
    bool mainThreadAnswers = true;
    bool writeFails = false;
    std::uint64_t generation = 0;
    std::uint64_t writtenMark = 0;
    std::vector<std::u16string> writes;  // the password of each write
    int calls = 0;
    int writesNoted = 0;
    bool lockedThroughout = true;

private:
    void Called() {
        ++calls;
        lockedThroughout = lockedThroughout && HeldElsewhere(mutex);
    }

    std::u16string path_;
    FakeConsoleStore console_;
};

}  // namespace vn::app::control::password_test
