/*
 * Holds the steps shared by the sandbox handlers and the conversions between script values and the
 * world's 32-bit numbers. A handler calls SandboxGuard first and reads its arguments only if a
 * world comes back. SandboxFinish goes last, because the work itself may stop the world.
 */
#include "Sandbox/SandboxCourse.h"

#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {

using scripting::BuiltinResult;
using scripting::Value;

BuiltinResult SandboxNotAvailable(std::span<const Value>, scripting::ExecutionContext&) {
    BuiltinResult result;
    result.Fail(base::StringId::NotAvailableInSandbox);
    return result;
}

SimulatedDesktop* SandboxGuard(std::span<const Value> args, scripting::ExecutionContext& context,
                               std::initializer_list<scripting::TypeCode> parameters, BuiltinResult& result) {
    // Sandbox handlers take no optional arguments: the count must match exactly.
    if (args.size() != parameters.size()) {
        scripting::FailArgumentCount(result, static_cast<int>(parameters.size()), static_cast<int>(args.size()));
        return nullptr;
    }
    if (!scripting::CheckArgumentTypes(args, std::span(parameters.begin(), parameters.size()), result)) return nullptr;
    SimulatedDesktop* world = context.sandboxWorld;
    if (world == nullptr) {
        result.Fail(base::StringId::NotAvailableInSandbox);
        return nullptr;
    }
    // Without a usable table entry the world keeps the line it had.
    if (context.lineTable != nullptr && context.currentCallInstruction < context.lineTable->size())
        world->SetCurrentLine((*context.lineTable)[context.currentCallInstruction]);
    return world;
}

BuiltinResult SandboxFinish(BuiltinResult& result, const SimulatedDesktop& world, Value value) {
    // Tested after the work, so a call that stops the world fails and its value is dropped.
    if (world.Stopped()) {
        result.Fail(base::StringId::RunStepLimitExceeded);
    } else {
        result.ok = true;
        result.value = std::move(value);
    }
    return std::move(result);
}

// Id -1 becomes 0xFFFFFFFF; sign-extended to 64 bits, WindowIdOf would read it as 0.
Value WindowValue(std::int32_t id) {
    return Value::Window(static_cast<scripting::WindowHandle>(static_cast<std::uint32_t>(id)));
}

std::int32_t WindowIdOf(const Value& window) {
    const auto handle = static_cast<std::uint64_t>(window.AsWindow());
    return handle > 0xFFFFFFFFu ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(handle));
}

// 4294967295 gives -1, and 4294967301 gives 5.
std::int32_t Low32Of(const Value& integer) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer.AsInteger())));
}

}  // namespace vn::sandbox
