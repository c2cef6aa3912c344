/*
 * Writes the queued snapshot to console.toml, choosing the password first and raising `written`
 * only after a successful save.
 */
#include "Console/ConsoleStateSave.h"

#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {

void WriteQueuedConsoleState(const std::u16string& configPath, QueuedConsoleSave& save,
                             const config::SecurePasswordBuffer& password, std::mutex& passwordOperationMutex) {
    std::lock_guard lock(passwordOperationMutex);
    const config::ProtectedFileSet set(configPath);
    const std::u16string& path = set.Path(config::ProtectedMember::Console);
    std::u16string given = password.Reveal();
    // Each guard follows its string directly, so the early return below wipes both as well.
    config::ScopedWipe wipeGiven(given);
    std::u16string chosen;
    config::ScopedWipe wipeChosen(chosen);
    // An unprotected file leaves `chosen` empty. A protected one that no password opens is left
    // untouched, and `written` stays false.
    if (config::IsProtectedFile(path) && !config::ResolvePasswordForFile(path, given, chosen)) return;
    const ConsoleStateText text(save.state);
    if (config::SaveConsoleSettingsFile(set, text, chosen)) save.written.exchange(true);
}

}  // namespace vn::app
