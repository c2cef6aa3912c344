#pragma once
// The save queue: four slots, each holding only its newest pending save, drained on the thread pool.
// Thread: any; guarded by its own lock.
#include <functional>

namespace vn::app {

enum class SaveSlot { Config = 0, ConsoleState = 1, GestureProfile = 2, ScriptStorage = 3 };

enum class [[nodiscard]] EnqueueOutcome { Queued, Refused };

class IProtectedFileWriteQueue {
public:
    virtual ~IProtectedFileWriteQueue() = default;
    virtual EnqueueOutcome Enqueue(SaveSlot slot, std::function<void()> job) = 0;
    // Waits for a running drain, then runs what is still pending on the calling thread.
    virtual void Flush() = 0;
};

// Writes nothing, and says so.
class NullProtectedFileWriteQueue final : public IProtectedFileWriteQueue {
public:
    EnqueueOutcome Enqueue(SaveSlot, std::function<void()>) override { return EnqueueOutcome::Refused; }
    void Flush() override {}
};

}  // namespace vn::app
