// The System builtins: power actions (through the replaceable power interface), keeping the computer
// awake (through the shell's control), and facts about the machine and its user.
#include <atomic>
#include <cstdint>

#include "Builtins/System/KeepAwakeControl.h"
#include "Builtins/System/SystemFacts.h"
#include "Builtins/System/SystemPower.h"
#include "Scripting/Builtins/AnsweredBuiltin.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

NullKeepAwakeControl g_nullKeepAwake;
// Never null, from its initial value on, so KeepAwakeControl can dereference it without a check.
std::atomic<IKeepAwakeControl*> g_keepAwake{&g_nullKeepAwake};

}  // namespace

void SetKeepAwakeControl(IKeepAwakeControl* control) noexcept {
    // The release store pairs with the acquire load below: a run thread that sees the new pointer
    // also sees the control fully built. A run may still hold the earlier reference after the
    // swap, so that control must stay alive too.
    g_keepAwake.store(control != nullptr ? control : &g_nullKeepAwake, std::memory_order_release);
}

IKeepAwakeControl& KeepAwakeControl() noexcept { return *g_keepAwake.load(std::memory_order_acquire); }

BuiltinResult Bi_SystemSleep(std::span<const Value> args, ExecutionContext&) {
    // The flag picks the state: false sleeps, true hibernates, as in the next builtin.
    return Answered(BuiltinId::SystemSleep, args, [] { return Value::Bool(SuspendSystem(false)); });
}

BuiltinResult Bi_SystemHibernate(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemHibernate, args, [] { return Value::Bool(SuspendSystem(true)); });
}

BuiltinResult Bi_SystemShutDown(std::span<const Value> args, ExecutionContext&) {
    // The exit builtins differ only in the action constant; the script's Boolean is handed on
    // unchanged. It is read inside the lambda, so only when Answered runs it.
    return Answered(BuiltinId::SystemShutDown, args,
                    [&] { return Value::Bool(ExitWindowsWithPrivilege(kExitShutDownPowerOff, args[0].AsBool())); });
}

BuiltinResult Bi_SystemRestart(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemRestart, args,
                    [&] { return Value::Bool(ExitWindowsWithPrivilege(kExitReboot, args[0].AsBool())); });
}

BuiltinResult Bi_SystemSignOut(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemSignOut, args,
                    [&] { return Value::Bool(ExitWindowsWithPrivilege(kExitLogOff, args[0].AsBool())); });
}

BuiltinResult Bi_SystemLock(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemLock, args, [] { return Value::Bool(SystemPower().LockWorkStation()); });
}

BuiltinResult Bi_SystemMonitorOff(std::span<const Value> args, ExecutionContext&) {
    // 2 is the monitor-power command's value for switching the display off.
    return Answered(BuiltinId::SystemMonitorOff, args,
                    [] { return Value::Bool(SendSystemCommand(kSysCommandMonitorPower, 2)); });
}

BuiltinResult Bi_SystemStartScreenSaver(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemStartScreenSaver, args, [] {
        const std::optional<bool> active = SystemPower().ScreenSaverActive();
        // Only a definite "not active" stops here. When the setting can't be read, the command is
        // still sent and its own result decides the answer.
        if (active && !*active) return Value::Bool(false);
        return Value::Bool(SendSystemCommand(kSysCommandScreenSave, 0));
    });
}

BuiltinResult Bi_SystemKeepAwake(std::span<const Value> args, ExecutionContext&) {
    // The result says whether the asked state holds, not whether the computer is awake. With the
    // null control, asking for true answers false, while asking for false answers true, as nothing
    // is held anyway.
    return Answered(BuiltinId::SystemKeepAwake, args,
                    [&] { return Value::Bool(KeepAwakeControl().SetKeepAwake(args[0].AsBool())); });
}

BuiltinResult Bi_SystemIsKeptAwake(std::span<const Value> args, ExecutionContext&) {
    // Asks whichever control is registered at this moment, so the answer can change when the shell
    // registers its own.
    return Answered(BuiltinId::SystemIsKeptAwake, args, [] { return Value::Bool(KeepAwakeControl().IsKeptAwake()); });
}

BuiltinResult Bi_SystemGetIdleMs(std::span<const Value> args, ExecutionContext&) {
    // An unknown idle time reads as 0, which a script can't tell from input that has just arrived.
    return Answered(BuiltinId::SystemGetIdleMs, args,
                    [] { return Value::Integer(static_cast<std::int64_t>(IdleMilliseconds().value_or(0))); });
}

BuiltinResult Bi_SystemIsOnBattery(std::span<const Value> args, ExecutionContext&) {
    // Takes a fresh reading at each call, so this and the battery percentage may come from
    // different moments.
    return Answered(BuiltinId::SystemIsOnBattery, args, [] { return Value::Bool(IsOnBattery(ReadPowerStatus())); });
}

BuiltinResult Bi_SystemGetBatteryPercent(std::span<const Value> args, ExecutionContext&) {
    // -1 when there is no usable reading, so a script should test for it before comparing with a
    // threshold.
    return Answered(BuiltinId::SystemGetBatteryPercent, args,
                    [] { return Value::Integer(BatteryPercent(ReadPowerStatus())); });
}

BuiltinResult Bi_SystemGetComputerName(std::span<const Value> args, ExecutionContext&) {
    // Where the name isn't known, as in the native build, the script gets empty text and no error.
    return Answered(BuiltinId::SystemGetComputerName, args, [] { return Value::Text(ComputerDnsHostName()); });
}

BuiltinResult Bi_SystemGetUserName(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::SystemGetUserName, args, [] { return Value::Text(SignInUserName()); });
}

BuiltinResult Bi_SystemGetOsBuild(std::span<const Value> args, ExecutionContext&) {
    // Widened from unsigned 32 bits, so the number can't turn negative; 0 stands for unknown in
    // the native build.
    return Answered(BuiltinId::SystemGetOsBuild, args,
                    [] { return Value::Integer(static_cast<std::int64_t>(RealOsBuildNumber())); });
}

}  // namespace vn::scripting
