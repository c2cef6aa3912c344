#pragma once
// The console's queued state save: the newest snapshot, shared between the console and the job on the
// save queue, and the job that writes it under the password-operation lock.
// Thread: the save queue's worker (the job); the flag is read on the main thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Console/ConsoleState.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

struct QueuedConsoleSave {
    ConsoleState state;
    std::atomic<bool> written{false};
};

// Writes console.toml beside the configuration: plain when it is not protected, else with the job's
// password or the cached one; nothing when no password opens it. Sets `written` on success.
void WriteQueuedConsoleState(const std::u16string& configPath, QueuedConsoleSave& save,
                             const config::SecurePasswordBuffer& password, std::mutex& passwordOperationMutex);

}  // namespace vn::app
