/*
 * Produces the record that ConsoleOpening::OnStateLoaded decides on. LoadConsoleStateRecord first
 * tests the configuration, then loads console.toml, and expresses each result as a
 * ConsoleLoadCode; HandOverConsoleState then offers the record to the main thread until it is
 * taken or the tries run out.
 */
#include "Console/ConsoleStateLoader.h"

#include <thread>

#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

// The wipe happens as the destructor body ends, while the string still owns its memory.
ConsoleLoadRequest::~ConsoleLoadRequest() { config::ScopedWipe wipe(candidate); }

std::unique_ptr<ConsoleStateRecord> LoadConsoleStateRecord(const ConsoleLoadRequest& request,
                                                           std::mutex& passwordOperationMutex) {
    auto record = std::make_unique<ConsoleStateRecord>();
    // Held for the whole load, so a state save using the same mutex cannot rewrite console.toml
    // between the checks and the read.
    std::lock_guard lock(passwordOperationMutex);
    const config::ProtectedFileSet set(request.configPath);
    if (!request.skipConfigCheck && config::IsProtectedFile(set.Path(config::ProtectedMember::Config))) {
        bool wrong = false;
        if (!config::CheckConfigPassword(set.Path(config::ProtectedMember::Config), request.candidate, wrong)) {
            record->code = ConsoleLoadCode::ConfigLocked;
            record->wrongPassword = wrong;
            return record;
        }
    }
    ConsoleStateText store;
    switch (config::LoadConsoleSettingsFile(set, store, request.candidate, record->openedPassword)) {
        case config::ConsoleLoadResult::Loaded: record->state = store.TakeState(); break;
        // The code stays Restore and the state stays at defaults, so a first run opens the console
        // normally.
        case config::ConsoleLoadResult::Missing: break;
        case config::ConsoleLoadResult::OtherFailure: record->code = ConsoleLoadCode::GiveUp; break;
        case config::ConsoleLoadResult::NoWorkingPassword:
            record->code = ConsoleLoadCode::ConsoleLocked;
            // With no candidate nothing was typed yet, so the first prompt appears without the
            // retry line.
            record->wrongPassword = !request.candidate.empty();
            break;
    }
    return record;
}

bool HandOverConsoleState(std::unique_ptr<ConsoleStateRecord> record,
                          const std::function<bool(std::unique_ptr<ConsoleStateRecord>&)>& post,
                          const std::function<bool()>& alive, int attempts, std::chrono::milliseconds pause) {
    // The first try has no pause. With 50 attempts and 20 ms the pauses add up to at most 49 × 20
    // = 980 ms.
    for (int attempt = 0; attempt < attempts && alive(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(pause);
        // Passed by reference: after a failed post the record must still be here for the next try.
        if (post(record)) return true;
    }
    return false;
}

}  // namespace vn::app
