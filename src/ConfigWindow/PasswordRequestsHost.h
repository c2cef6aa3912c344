#pragma once
// What the password requests of the control channel (40 to 48, and the cache lifetime 54) need of the
// running program: the configuration file in use, its settings, the password cache and the lock every
// password operation and protected save shares, and the program's own password operations, which keep
// its bookkeeping (the effective path, its own-write notes, the cache) as the tray's do. The shell
// implements it; the tests have a fake over a temporary folder.
//
// Passwords go in as views: the host wipes every copy it makes, the caller its own.
// Thread: the control channel's server thread. The calls that run work on the main thread say so and
// wait for it at most 3,000 ms.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Settings/Settings.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app::control {

// The settings as a save would write them: the record, the file and the save generation it carries
// (taken on the main thread, so the generation orders it among the queued saves).
struct ConfigFileSnapshot {
    std::shared_ptr<const config::Settings> settings;
    std::u16string configFilePath;
    std::uint64_t saveGeneration = 0;
};

// Setting the files' password, with the values reply 43 carries.
enum class [[nodiscard]] ProtectFilesOutcome : std::uint32_t {
    Protected = 0,
    // config.toml was protected already (nothing written), or writing a member protected failed.
    Refused = 1,
    MainThreadDidNotAnswer = 2,  // no snapshot was taken and nothing was written
};

// The cache lifetime once the main thread has published it.
struct PublishedCacheLifetime {
    std::uint32_t lifetimeSeconds = 0;  // read back from the published settings
    ConfigFileSnapshot snapshot;        // of those settings
};

enum class [[nodiscard]] SnapshotWriteOutcome : std::uint8_t {
    Written,
    NewerWritten,  // the written-generation mark was beyond the snapshot: nothing written
    Failed,
};

class IPasswordRequestsHost {
public:
    virtual ~IPasswordRequestsHost() = default;

    // The file whose settings run, copied under the controller's path lock.
    virtual std::u16string EffectiveConfigPath() = 0;
    // The published settings; a reader keeps the pointer for the whole of its work.
    virtual std::shared_ptr<const config::Settings> CurrentSettings() = 0;
    virtual config::PasswordCache& Passwords() = 0;
    // Shared with the tray's password operations, every protected load and save and the commit. Not
    // held by the host calls below: the caller holds it around them.
    virtual std::mutex& PasswordOperationMutex() = 0;
    // console.toml's owner, for a member created or converted by ProtectedFileSet::ProtectAll.
    virtual const config::IConsoleSettingsStore& ConsoleStore() = 0;
    // The program wrote config.toml itself: an open edit session's commit must not take it for another
    // program's change.
    virtual void NoteConfigFileWritten(std::u16string_view path) = 0;

    // Takes a snapshot on the main thread, then protects the files with the password as the tray does.
    // Refused at once when config.toml is protected already, so a save queued earlier still goes; else
    // every earlier save is superseded, config.toml is written protected from the snapshot, the effective
    // path recorded and the write noted, the other members protected, autocorrect.txt's new stamp
    // remembered and the password cached.
    virtual ProtectFilesOutcome ProtectFiles(std::u16string_view password) = 0;
    // The tray's change and removal (the current password checked again, every member converted, the
    // own writes noted, the cache updated); true only when every step succeeded.
    virtual bool ChangeFilesPassword(std::u16string_view currentPassword, std::u16string_view newPassword) = 0;
    virtual bool RemoveFilesPassword(std::u16string_view currentPassword) = 0;

    // On the main thread: publishes a copy of the settings with password_cache_seconds set, gives the
    // value to the password cache (0 turns caching off and forgets the password), reads it back and
    // takes the snapshot of what now runs. None when the main thread did not answer (nothing changed).
    virtual std::optional<PublishedCacheLifetime> PublishPasswordCacheSeconds(std::uint32_t seconds) = 0;
    // Raises the written-generation mark to the snapshot's generation, only upwards and atomically, and
    // then writes config.toml now (protected with the password when the file on disk is, and never plain
    // over a protected file; none for a plain file). Nothing when a newer snapshot was written already.
    virtual SnapshotWriteOutcome WriteSnapshotIfNewest(const ConfigFileSnapshot& snapshot,
                                                       std::u16string_view password) = 0;
};

}  // namespace vn::app::control
