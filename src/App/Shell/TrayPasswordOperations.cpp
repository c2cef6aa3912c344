/*
 * Turns a password request into a conversion of the protected files and reports the outcome. The
 * flow is a gate, then a conversion, then bookkeeping: the protection state on disk must fit the
 * request, a change or removal must prove the current password, and after that files are
 * rewritten. Once they are, the host learns which files the program itself wrote and the password
 * cache is brought into line. The conversions repeat the checks they depend on, so a refusal there
 * comes back as false before a file is touched.
 */
#include "App/Shell/TrayPasswordOperations.h"

#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {
namespace {

// The current password opens the configuration (the record read is dropped; the file is not written).
bool VerifyCurrentPassword(std::u16string_view path, std::u16string_view password) {
    config::Settings scratch;
    // Any status other than Loaded counts as a failed check, whatever its cause, and reaches the
    // tray as WrongCurrentPassword.
    return config::LoadProtectedConfig(path, password, scratch, config::ProtectedRewrite::Report).status ==
           config::ProtectedConfigStatus::Loaded;
}

}  // namespace

TrayPasswordOutcome RunTrayPasswordOperation(TrayPasswordOperation operation, std::u16string_view path,
                                             std::u16string currentPassword, std::u16string newPassword,
                                             std::mutex& passwordOperationMutex, ITrayPasswordHost& host) {
    // std::move leaves the source string in an unspecified state, so these guards stay needed
    // although the called function guards its own parameters.
    const config::ScopedWipe wipeCurrent(currentPassword), wipeNew(newPassword);
    std::lock_guard lock(passwordOperationMutex);
    const bool isProtected = config::IsProtectedFile(path);
    // For Change and Remove the right side is true, for Set it is false. Set on a protected file
    // compares true with false and stops here; Remove on a protected file compares true with true
    // and goes on.
    if (isProtected != (operation != TrayPasswordOperation::Set)) return TrayPasswordOutcome::ProtectionChanged;
    switch (operation) {
        case TrayPasswordOperation::Change:
        case TrayPasswordOperation::Remove: {
            // Checked here so that a wrong password gets its own outcome; the same check inside
            // the conversion could only come back as Failed.
            if (!VerifyCurrentPassword(path, currentPassword)) return TrayPasswordOutcome::WrongCurrentPassword;
            const bool done = operation == TrayPasswordOperation::Remove
                                  ? RemoveFilesPassword(std::move(currentPassword), host)
                                  : ChangeFilesPassword(std::move(currentPassword), std::move(newPassword), host);
            return done ? TrayPasswordOutcome::Done : TrayPasswordOutcome::Failed;
        }
        case TrayPasswordOperation::Set: {
            // The mutex is held while the main thread is asked, so main-thread code that waits for
            // this mutex would delay the answer until the time limit.
            const std::optional<SettingsSnapshot> snapshot = host.TakeSnapshotOnMainThread();
            if (!snapshot) return TrayPasswordOutcome::Failed;
            return ProtectFilesWithPassword(*snapshot, std::move(newPassword), host) ? TrayPasswordOutcome::Done
                                                                                    : TrayPasswordOutcome::Failed;
        }
    }
    return TrayPasswordOutcome::Failed;
}

bool ProtectFilesWithPassword(const SettingsSnapshot& snapshot, std::u16string password, ITrayPasswordHost& host) {
    const config::ScopedWipe wipe(password);
    const std::u16string& path = snapshot.configFilePath;
    // A refusal writes nothing, so it must leave the saves queued before it to go on.
    if (password.empty() || !snapshot.settings || config::IsProtectedFile(path)) return false;
    // Every save queued before this point is skipped: none may write the file in plain text again.
    host.Generations().RaiseMark(snapshot.saveGeneration);
    // The configuration goes first. If it cannot be written, the host is told nothing and the
    // other members stay as they are.
    if (config::SaveProtectedConfig(path, *snapshot.settings, password) != config::ProtectedWriteResult::Written)
        return false;
    host.SetEffectiveConfigPath(path);
    host.NoteConfigFileWritten(path);
    const config::ProtectedFileSet set(path);
    // The result is kept and returned last: the configuration is already protected, so the stamp
    // and the cache must be updated even if another member failed.
    const bool all = set.ProtectAll(password, host.ConsoleStore());
    host.RememberFileStamp(set.Path(config::ProtectedMember::Autocorrect));
    config::PasswordCache::Instance().Store(password);
    return all;
}

bool ChangeFilesPassword(std::u16string currentPassword, std::u16string newPassword, ITrayPasswordHost& host) {
    const config::ScopedWipe wipeCurrent(currentPassword), wipeNew(newPassword);
    const std::u16string path = host.CurrentConfigFilePath();
    const config::ProtectedFileSet set(path);
    // Both refusals come before RekeyAll, so an empty new password or a wrong current one changes
    // no file.
    if (newPassword.empty() || !VerifyCurrentPassword(path, currentPassword)) return false;
    // Each member is re-encrypted in memory: it is never written back in plain text on the way.
    const bool rekeyed = set.RekeyAll(currentPassword, newPassword);
    // A separate statement, not part of the return expression, so it runs even when RekeyAll
    // reported a failure.
    const bool rest = set.ProtectAll(newPassword, host.ConsoleStore());
    host.NoteConfigFileWritten(path);
    host.RememberFileStamp(set.Path(config::ProtectedMember::Autocorrect));
    config::PasswordCache::Instance().Store(newPassword);
    return rekeyed && rest;
}

bool RemoveFilesPassword(std::u16string currentPassword, ITrayPasswordHost& host) {
    const config::ScopedWipe wipe(currentPassword);
    const std::u16string path = host.CurrentConfigFilePath();
    const config::ProtectedFileSet set(path);
    if (!VerifyCurrentPassword(path, currentPassword)) return false;
    // Kept until the end so that the bookkeeping below also runs after a partial failure.
    const bool decrypted = set.UnprotectAll(currentPassword);
    host.NoteConfigFileWritten(path);
    host.RememberFileStamp(set.Path(config::ProtectedMember::Autocorrect));
    config::PasswordCache::Instance().Clear();
    return decrypted;
}

}  // namespace vn::app
