#pragma once
// The course every sandbox builtin runs: the guard checks the arguments, fetches the run's world and
// records the line of the call, the handler works on the world only, and the finish turns its value
// into the result unless the world has been stopped. A builtin the sandbox does not allow runs
// SandboxNotAvailable instead, which looks at nothing.
//
// Thread: the dry run's (the control channel's server thread); nothing here is shared.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "Scripting/BuiltinResult.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Value.h"

namespace vn::sandbox {

class SimulatedDesktop;

// "not available in the sandbox", whatever the arguments.
scripting::BuiltinResult SandboxNotAvailable(std::span<const scripting::Value> args, scripting::ExecutionContext& context);

// The run's world after checking the exact argument count and each type (Any passes); none, with the
// result failed, when a check fails or the run has no world. Records the call's line in the world.
SimulatedDesktop* SandboxGuard(std::span<const scripting::Value> args, scripting::ExecutionContext& context,
                               std::initializer_list<scripting::TypeCode> parameters, scripting::BuiltinResult& result);

// Success with the value, or "the run went on too long" once the world is stopped.
scripting::BuiltinResult SandboxFinish(scripting::BuiltinResult& result, const SimulatedDesktop& world, scripting::Value value);

// The whole course of a handler with no checks of its own: the guard, the work on the world (which
// returns the value), the finish.
template <typename Work>
scripting::BuiltinResult OnWorld(std::span<const scripting::Value> args, scripting::ExecutionContext& context,
                                 std::initializer_list<scripting::TypeCode> parameters, Work work) {
    scripting::BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, parameters, result);
    if (!world) return result;
    return SandboxFinish(result, *world, work(*world));
}

// A window id as scripts hold it: the id's 32 bits zero-extended; a handle of 2^32 or more names none.
scripting::Value WindowValue(std::int32_t id);
std::int32_t WindowIdOf(const scripting::Value& window);

// Coordinates and sizes of windows and the mouse from scripts are 64-bit integers; the world keeps
// their low 32 bits, signed.
std::int32_t Low32Of(const scripting::Value& integer);

}  // namespace vn::sandbox
