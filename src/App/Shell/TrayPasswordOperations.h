#pragma once
// The tray's three password operations on the protected file set: protect the files with a password,
// change it, remove it. They run on the controller's password worker while it holds the
// password-operation lock (which every queued configuration save holds too), so no save interleaves
// with the conversion; the shell's parts they need come through ITrayPasswordHost.
//
// Every password copy made here is zeroed on every way out.
// Thread: the password worker.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "App/Shell/SettingsSave.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {

enum class TrayPasswordOperation : std::uint32_t { Set = 0, Change = 1, Remove = 2 };

enum class TrayPasswordOutcome : std::uint32_t {
    Done = 0,
    WrongCurrentPassword = 1,
    ProtectionChanged = 2,  // protected when setting, not protected when changing or removing
    Failed = 3,             // not every file could be updated, the main thread did not answer, no worker
};

class ITrayPasswordHost {
public:
    virtual ~ITrayPasswordHost() = default;
    // The file a save or a password operation must use now.
    virtual std::u16string CurrentConfigFilePath() = 0;
    // The current settings as a save would write them, taken on the main thread within 3000 ms.
    virtual std::optional<SettingsSnapshot> TakeSnapshotOnMainThread() = 0;
    virtual SaveGenerations& Generations() = 0;
    virtual void SetEffectiveConfigPath(std::u16string path) = 0;
    virtual void NoteConfigFileWritten(std::u16string_view path) = 0;
    // The configuration window's link records the autocorrect list's new stamp as the program's own.
    virtual void RememberFileStamp(std::u16string_view path) = 0;
    virtual const config::IConsoleSettingsStore& ConsoleStore() = 0;
};

// Takes passwordOperationMutex for the whole operation.
TrayPasswordOutcome RunTrayPasswordOperation(TrayPasswordOperation operation, std::u16string_view path,
                                             std::u16string currentPassword, std::u16string newPassword,
                                             std::mutex& passwordOperationMutex, ITrayPasswordHost& host);

bool ProtectFilesWithPassword(const SettingsSnapshot& snapshot, std::u16string password, ITrayPasswordHost& host);
bool ChangeFilesPassword(std::u16string currentPassword, std::u16string newPassword, ITrayPasswordHost& host);
bool RemoveFilesPassword(std::u16string currentPassword, ITrayPasswordHost& host);

}  // namespace vn::app
