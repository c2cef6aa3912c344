// The Engine builtins: look at and steer the running program as a whole. Every change of the shell's
// state goes to the main thread: most builtins post and return at once; EngineReload waits for the
// reload to finish.
#include <atomic>
#include <chrono>

#include "Builtins/Engine/EngineBuiltinHost.h"
#include "Builtins/Engine/EngineRules.h"
#include "Builtins/Window/WindowSystem.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/Builtins/AnsweredBuiltin.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using base::StringId;

constexpr std::chrono::milliseconds kReloadStartTimeout{3000};

NullEngineBuiltinHost g_nullHost;
std::atomic<IEngineBuiltinHost*> g_host{&g_nullHost};

template <typename Answer>
BuiltinResult AnswerBool(BuiltinId id, std::span<const Value> args, Answer answer) {
    return Answered(id, args, [&answer] { return Value::Bool(answer()); });
}

template <typename Answer>
BuiltinResult AnswerText(BuiltinId id, std::span<const Value> args, Answer answer) {
    return Answered(id, args, [&answer] { return Value::Text(answer()); });
}

// Clears the reloading run on every way out, and lets the next reload in.
class ReloadTurn {
public:
    explicit ReloadTurn(EngineReloadGate& gate) : gate_(gate) {}
    ~ReloadTurn() {
        ClearReloadingRunId();
        gate_.Leave();
    }
    ReloadTurn(const ReloadTurn&) = delete;
    ReloadTurn& operator=(const ReloadTurn&) = delete;

private:
    EngineReloadGate& gate_;
};

}  // namespace

void SetEngineBuiltinHost(IEngineBuiltinHost* host) noexcept {
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

IEngineBuiltinHost& EngineBuiltinHost() noexcept { return *g_host.load(std::memory_order_acquire); }

BuiltinResult Bi_EngineStopAllActions(std::span<const Value> args, ExecutionContext&) {
    // False when nothing was posted: the program has not finished starting, and nothing stops.
    return AnswerBool(BuiltinId::EngineStopAllActions, args, [] { return EngineBuiltinHost().PostStopAllActions(); });
}

BuiltinResult Bi_EngineIsSafeMode(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineIsSafeMode, args, [] { return RunsInSafeMode(); });
}

BuiltinResult Bi_EngineEnable(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineEnable, args, [] { return EngineBuiltinHost().PostEnabledState(true); });
}

BuiltinResult Bi_EngineDisable(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineDisable, args, [] { return EngineBuiltinHost().PostEnabledState(false); });
}

BuiltinResult Bi_EngineExit(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineExit, args, [] { return EngineBuiltinHost().PostClose(); });
}

BuiltinResult Bi_EngineReload(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::EngineReload, args, result)) return result;
    result.value = Value::Bool(false);
    // One reload at a time: a second one would overwrite the run the first one spares.
    EngineReloadGate& gate = ProcessEngineReloadGate();
    if (!gate.Enter(context.stopToken)) return result;
    const ReloadTurn turn(gate);
    SetReloadingRunId(CurrentRunThreadId());
    result.value = Value::Bool(EngineBuiltinHost().ReloadOnMainThread(kReloadStartTimeout));
    return result;
}

BuiltinResult Bi_EngineIsDisabled(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineIsDisabled, args, [] {
        const std::uint8_t state = EngineBuiltinHost().EngineState();
        return state == 1 || state == 2;
    });
}

BuiltinResult Bi_EngineGetVersion(std::span<const Value> args, ExecutionContext&) {
    return AnswerText(BuiltinId::EngineGetVersion, args, [] { return kEngineVersion; });
}

BuiltinResult Bi_EngineIsPortable(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineIsPortable, args, [] {
        IEngineBuiltinHost& host = EngineBuiltinHost();
        return IsPortableCopy(host.ExecutableFolder(), host.LocalConfigPath());
    });
}

BuiltinResult Bi_EngineGetConfigFolder(std::span<const Value> args, ExecutionContext&) {
    return AnswerText(BuiltinId::EngineGetConfigFolder, args,
                      [] { return ConfigFolderOf(EngineBuiltinHost().EffectiveConfigPath()); });
}

BuiltinResult Bi_EngineIsElevated(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineIsElevated, args, [] {
        IWindowSystem& system = CurrentWindowSystem();
        return system.ElevationOf(system.CurrentProcessId()) == ProcessElevation::Elevated;
    });
}

BuiltinResult Bi_EngineDisableNextGesture(std::span<const Value> args, ExecutionContext&) {
    return AnswerBool(BuiltinId::EngineDisableNextGesture, args, [] {
        EngineBuiltinHost().LetNextGestureThrough();
        return true;
    });
}

BuiltinResult Bi_EngineConsumePhysicalInput(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::EngineConsumePhysicalInput, args, result)) return result;
    const bool enable = args[0].AsBool();
    if (enable) {
        const std::int64_t timeoutMs = args[1].AsInteger();
        if (timeoutMs < 1) {
            result.Fail(StringId::ConsumeInputTimeoutNotPositive);
            return result;
        }
        // Replaces the engine lease whole: the block restarts with this duration, cut to the cap.
        SetEngineLease(timeoutMs);
    } else {
        // Only the engine lease ends; other builtins' leases keep the block up until theirs end.
        ClearEngineLease();
    }
    result.value = Value::Bool(true);
    return result;
}

}  // namespace vn::scripting
