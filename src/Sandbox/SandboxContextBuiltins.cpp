// The waits, time queries, printing, context and engine builtins of a dry run. A wait never sleeps: it
// moves the simulated clock at once, so a script that waits a minute takes no real time, and the
// clock's limit stops one that waits too long in all.
#include <cstdint>
#include <string>

#include "Builtins/DateTime/Clock.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/Engine/EngineRules.h"
#include "Builtins/String/RegexService.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

constexpr std::uint64_t kFileTimeUnitsPerMs = 10000;

// The wait, or the failure of a wait the clock's limit refused (the world is stopped then).
bool Wait(SimulatedDesktop& world, std::int64_t milliseconds, BuiltinResult& result) {
    if (world.AdvanceClock(milliseconds)) return true;
    result.Fail(base::StringId::RunStepLimitExceeded);
    return false;
}

}  // namespace

BuiltinResult Sb_UtilityWait(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world || !Wait(*world, args[0].AsInteger(), result)) return result;
    return SandboxFinish(result, *world, Value::Bool(true));
}

BuiltinResult Sb_WindowWaitFor(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text, TypeCode::Integer}, result);
    if (!world) return result;
    const std::optional<scripting::CompiledPattern> pattern = scripting::CompileCaselessPattern(args[0].AsText());
    if (!pattern) {
        result.Fail(base::StringId::WindowWaitRegexInvalid);
        return result;
    }
    // Front to back; minimized windows count, closed and hidden ones do not. Nothing but the script
    // changes the world, so there is no search again after the wait.
    for (const std::int32_t id : world->ZOrder()) {
        const SandboxWindowSpec* window = world->FindWindow(id);
        if (!window || window->hidden) continue;
        if (scripting::PatternMatches(*pattern, window->title) == scripting::PatternMatch::Matches)
            return SandboxFinish(result, *world, WindowValue(id));
    }
    if (!Wait(*world, args[1].AsInteger(), result)) return result;
    return SandboxFinish(result, *world, WindowValue(0));
}

BuiltinResult Sb_WindowWaitClose(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Window, TypeCode::Integer}, result);
    if (!world) return result;
    const std::int32_t id = WindowIdOf(args[0]);
    if (id == 0 || !world->FindWindow(id)) return SandboxFinish(result, *world, Value::Bool(true));
    // A simulated window never closes by itself while the script waits.
    if (!Wait(*world, args[1].AsInteger(), result)) return result;
    return SandboxFinish(result, *world, Value::Bool(false));
}

BuiltinResult Sb_UtilityGetTickCount(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    return SandboxFinish(result, *world, Value::Integer(world->ClockMs()));
}

BuiltinResult Sb_DateTimeGetNow(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    // The wall clock is read once a run; after that only the simulated clock moves the answer.
    if (world->StartTime() == 0) world->SetStartTime(scripting::CurrentClock().SystemFileTime());
    const std::uint64_t now = world->StartTime() + static_cast<std::uint64_t>(world->ClockMs()) * kFileTimeUnitsPerMs;
    return SandboxFinish(result, *world, Value::Text(scripting::FormatLocalIsoDateTime(now)));
}

BuiltinResult Sb_UtilityPrint(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::Print;
    effect.text = args[0].AsText().substr(0, kMaxEffectText);
    world->AppendEffect(std::move(effect));
    return SandboxFinish(result, *world, Value::Bool(true));
}

BuiltinResult Sb_ContextGetWindow(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    // The trigger's window carries the request's context window id in its low 32 bits.
    const auto handle = reinterpret_cast<std::uintptr_t>(config::ContextTargetWindow(context.trigger));
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(handle));
    return SandboxFinish(result, *world, WindowValue(id != 0 && world->FindWindow(id) ? id : 0));
}

BuiltinResult Sb_ContextGetControl(std::span<const Value> args, ExecutionContext& context) {
    // The simulated windows have no separate controls.
    return Sb_ContextGetWindow(args, context);
}

BuiltinResult Sb_ContextGetActionName(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    return SandboxFinish(result, *world, Value::Text(std::u16string()));
}

BuiltinResult Sb_EngineGetVersion(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    return SandboxFinish(result, *world, Value::Text(std::u16string(scripting::kEngineVersion)));
}

}  // namespace vn::sandbox
