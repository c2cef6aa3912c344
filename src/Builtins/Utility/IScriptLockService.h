#pragma once
// The table of named script locks as the Utility builtins reach it. The table itself belongs to the
// script engine and is owned by the application controller, which installs its implementation here
// at start-up; until then (and in the native build) the Null service answers, which takes no lock and
// says so: an acquire is not Acquired, a release frees nothing, every lock reads Free.
//
// The operations are the table's own: names compare without regard to case; a run is named by the run
// id of its thread (CurrentRunId, never 0); waits end early when the run's stop token fires.
//
// Thread: any. The installed service is read atomically and must stay alive until it is uninstalled.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

namespace vn::scripting {

class IScriptLockService {
public:
    // The values are those of the script constants LockResult and LockState.
    enum class AcquireResult : std::int64_t { Acquired = 0, TimedOut = 1, Pinned = 2 };
    enum class State : std::int64_t { Free = 0, HeldByMe = 1, HeldByOther = 2, Pinned = 3 };

    virtual ~IScriptLockService() = default;
    // Takes the lock for the run, in the order the callers arrived. No timeout waits without a limit;
    // TimedOut also when the stop token fired while waiting; Pinned at once for a pinned lock (and when
    // it was pinned while waiting). A lock the run already holds counts one more hold, or becomes
    // pinned with pin set.
    virtual AcquireResult Acquire(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                                  std::uint64_t runId, std::stop_token stop, bool pin) = 0;
    // True when the run held the lock: one hold goes, or a pinned lock is freed whole. False, changing
    // nothing, when nobody or another run holds it.
    virtual bool Release(std::u16string_view name, std::uint64_t runId) = 0;
    // Never waits and never creates an entry.
    virtual State GetState(std::u16string_view name, std::uint64_t runId) = 0;
    // The calling thread's run id.
    virtual std::uint64_t CurrentRunId() = 0;
};

class NullScriptLockService final : public IScriptLockService {
public:
    AcquireResult Acquire(std::u16string_view, std::optional<std::chrono::milliseconds>, std::uint64_t,
                          std::stop_token, bool) override {
        return AcquireResult::TimedOut;
    }
    bool Release(std::u16string_view, std::uint64_t) override { return false; }
    State GetState(std::u16string_view, std::uint64_t) override { return State::Free; }
    std::uint64_t CurrentRunId() override { return 0; }
};

// nullptr restores the Null service.
void InstallScriptLockService(IScriptLockService* service);
IScriptLockService& CurrentScriptLockService();

// Installs a service for a scope (tests) and puts the previous one back.
class ScopedScriptLockService {
public:
    explicit ScopedScriptLockService(IScriptLockService& service);
    ~ScopedScriptLockService();
    ScopedScriptLockService(const ScopedScriptLockService&) = delete;
    ScopedScriptLockService& operator=(const ScopedScriptLockService&) = delete;

private:
    IScriptLockService* previous_;
};

}  // namespace vn::scripting
