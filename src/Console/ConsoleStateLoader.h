#pragma once
// The console's state loader: reads console.toml for an opening, off the main thread, and hands the
// result to the main thread. Under the password-operation lock it checks that the configuration opens
// (unless told to skip that), then loads console.toml with the cached password or the candidate.
// Thread: the loader thread.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Console/ConsoleOpening.h"

namespace vn::app {

struct ConsoleLoadRequest {
    std::u16string configPath;
    std::u16string candidate;  // wiped when the request goes
    bool skipConfigCheck = false;

    ~ConsoleLoadRequest();
};

std::unique_ptr<ConsoleStateRecord> LoadConsoleStateRecord(const ConsoleLoadRequest& request,
                                                           std::mutex& passwordOperationMutex);

// Tries to hand the record over up to `attempts` times, `pause` apart, while alive() holds; post takes the
// record when it succeeds. False when it never went (the record is then freed, its password wiped).
bool HandOverConsoleState(std::unique_ptr<ConsoleStateRecord> record,
                          const std::function<bool(std::unique_ptr<ConsoleStateRecord>&)>& post,
                          const std::function<bool()>& alive, int attempts = 50,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(20));

}  // namespace vn::app
