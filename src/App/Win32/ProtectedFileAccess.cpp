/*
 * Connects the storage layer's handling of protected files to the dialogs and to the application's
 * own result types. At start-up it supplies two callbacks, one that asks for the password and one
 * that deals with a failed load, then translates the outcome and fills the caller's references.
 * The other two methods resolve a password for a given file and write a file under a password.
 */
#include "App/Win32/ProtectedFileAccess.h"

#include "App/Win32/ConfigLoadFailureFlow.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app {

std::optional<std::u16string> DialogPasswordPrompt::AskForPassword(bool showRetryLine, base::StringId prompt) {
    return ShowEnterPasswordDialog(nullptr, showRetryLine, static_cast<unsigned>(prompt));
}

ProtectedUnlockOutcome ProtectedFileAccess::UnlockConfigAtStartup(std::u16string_view localPath,
                                                                  std::u16string_view pathToOpen,
                                                                  config::Settings& settings,
                                                                  std::u16string& effectivePath,
                                                                  config::SecurePasswordBuffer& password,
                                                                  config::ConfigLoadResult& load) {
    DialogPasswordPrompt prompt;
    // Captures by reference, so it is valid only during this method. Continue becomes true, and
    // any other choice becomes false.
    const config::StartupLoadFailureFlow loadFailure = [&](std::string_view reason, config::Settings& fallback,
                                                           std::u16string& chosenPath) {
        return HandleConfigLoadFailure(localPath, pathToOpen, reason, fallback, chosenPath, nullptr) ==
               ConfigLoadFailureChoice::Continue;
    };
    config::StartupUnlock unlock = config::UnlockProtectedConfigAtStartup(pathToOpen, settings, prompt, loadFailure);
    // Declared after unlock, so it is destroyed first and still finds the string alive; being tied
    // to the scope, it covers each return below.
    const config::ScopedWipe wipe(unlock.password);
    // Opened fills effectivePath, password and load; OtherSettings fills effectivePath alone; the
    // other results leave all three as they were. Callers therefore have to look at the outcome
    // before they use them.
    switch (unlock.result) {
        case config::StartupUnlockResult::Opened:
            effectivePath = std::move(unlock.effectivePath);
            password = config::SecurePasswordBuffer(unlock.password);
            load = std::move(unlock.load);
            return ProtectedUnlockOutcome::Opened;
        case config::StartupUnlockResult::Cancelled: return ProtectedUnlockOutcome::Cancelled;
        case config::StartupUnlockResult::ExitRequested: return ProtectedUnlockOutcome::ExitRequested;
        case config::StartupUnlockResult::OtherSettings:
            effectivePath = std::move(unlock.effectivePath);
            return ProtectedUnlockOutcome::OtherSettings;
    }
    // Reached only by a value outside the cases above, and treated as a cancel so that it cannot
    // pass for an opened file.
    return ProtectedUnlockOutcome::Cancelled;
}

std::optional<config::SecurePasswordBuffer> ProtectedFileAccess::ResolvePasswordForFile(
    std::u16string_view path, const config::SecurePasswordBuffer& candidate) {
    std::u16string given = candidate.Reveal();
    std::u16string resolved;
    // Set up before the call that fills resolved, so the early return on failure is covered as
    // well as the normal one.
    const config::ScopedWipe wipeGiven(given), wipeResolved(resolved);
    if (!config::ResolvePasswordForFile(path, given, resolved)) return std::nullopt;
    // The returned buffer is built before the locals are destroyed, so it takes the text before
    // the wipers go out of scope.
    return config::SecurePasswordBuffer(resolved);
}

ProtectedWriteOutcome ProtectedFileAccess::WriteProtectedFile(std::u16string_view path, std::string_view utf8Text,
                                                              std::u16string_view password, std::uint32_t iterations) {
    switch (config::WriteProtectedFile(path, utf8Text, std::u16string(password), iterations)) {
        case config::ProtectedWriteResult::Written: return ProtectedWriteOutcome::Written;
        case config::ProtectedWriteResult::WriteFailed: return ProtectedWriteOutcome::WriteFailed;
        case config::ProtectedWriteResult::CryptoFailed: return ProtectedWriteOutcome::CryptoFailed;
    }
    // An unlisted value is reported as a failure, so a write is never called successful without
    // Written.
    return ProtectedWriteOutcome::CryptoFailed;
}

}  // namespace vn::app
