/*
 * The out-of-line part of the machine: calls to builtins and plugins, operand pairs the fast path
 * does not handle, and the ways a run fails. The call functions take arguments straight from the
 * top of the stack and leave the value in the first argument's slot; the caller then moves its own
 * stack top. A false return means the result already holds the error, and the caller must end the
 * run.
 */
#include "Scripting/MachineSupport.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/MacroPlaybackHook.h"
#include "Scripting/Operators.h"
#include "Scripting/PluginBuiltinProvider.h"

namespace vn::scripting {

#ifdef VN_VM_CHECKED
void VmCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "virtual machine check failed (%s:%d): %s\n", file, line, condition);
    std::abort();
}
#endif

namespace {

// Clearing the value keeps a failed run from handing out an earlier one.
void FailRun(ExecutionResult& result, std::string utf8Error) {
    result.ok = false;
    result.error = std::move(utf8Error);
    result.result = Value();
}

template <typename Name>
[[gnu::cold]] void FailCall(ExecutionResult& result, Name name, const std::string& error) {
    std::string text(name);
    text.append(": ").append(error);
    FailRun(result, std::move(text));
}

}  // namespace

void FailRunWithString(ExecutionResult& result, base::StringId id) {
    FailRun(result, base::Utf16ToUtf8(base::LoadLocalizedString(id, 1024)));
}

// The flag in the context tells this failure from others without reading the localized message.
void FailStepLimit(ExecutionResult& result, ExecutionContext& context) {
    context.stepLimitReached = true;
    FailRunWithString(result, base::StringId::RunStepLimitExceeded);
}

// With height 5 and two arguments, the handler sees slots 3 and 4, the value lands in slot 3, and
// the caller's height becomes 4. Without arguments the value goes one past the old top, so the
// caller must have room for it.
bool CallBuiltin(ExecutionResult& result, const Program& program, ExecutionContext& context, Value* stack,
                 std::uint32_t height, std::uint32_t pc, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < kBuiltinCount);
    VN_VM_ASSERT(n <= height);
    const BuiltinEntry& row =
        context.replacementBuiltinTable ? context.replacementBuiltinTable[index] : GetBuiltinTable()[index];
    context.currentCallInstruction = pc;
    const std::span<Value> args(stack + (height - n), n);
    // Promotion changes the stack slots themselves, so it must come before the handler reads them.
    if (row.realParameterMask != 0) PromoteRealArguments(args, row.realParameterMask);

    BuiltinResult call;
    if (program.generatedByMacroRecorder && context.sandboxWorld == nullptr)
        MacroPlaybackHook(call, program.instructions, pc, row, args, context);
    else
        call = row.handler(args, context);

    height -= n;
    if (!call.ok) {
        FailCall(result, row.name, call.error);
        return false;
    }
    // Stored only after the handler has returned, because this slot may be its first argument.
    stack[height] = std::move(call.value);
    return true;
}

// Same stack layout as CallBuiltin, but the provider gets the arguments as read-only.
bool CallPlugin(ExecutionResult& result, const Program& program, ExecutionContext& context, Value* stack,
                std::uint32_t height, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < program.pluginCalls.size());
    VN_VM_ASSERT(n <= height);
    const PluginBuiltinRef& reference = program.pluginCalls[index];
    const std::span<const Value> args(stack + (height - n), n);

    // A sandboxed run is refused before a provider is looked up; a missing provider is an ordinary
    // call failure too.
    BuiltinResult call;
    if (context.sandboxWorld != nullptr)
        call.Fail(base::StringId::NotAvailableInSandbox);
    else if (IPluginBuiltinProvider* provider = GetPluginBuiltinProvider())
        call = provider->Invoke(reference, args, context);
    else
        call.Fail(base::StringId::PluginNoLongerAvailable);

    height -= n;
    if (!call.ok) {
        FailCall(result, reference.builtinName, call.error);
        return false;
    }
    stack[height] = std::move(call.value);
    return true;
}

bool BinarySlow(ExecutionResult& result, OpCode op, const Value& left, const Value& right, Value& destination) {
    if (op == OpCode::Add && left.IsText() && right.IsText()) {
        // Checked before anything is appended, so a refused join leaves the left Text unchanged; a
        // length of exactly the limit passes.
        if (left.AsText().size() + right.AsText().size() > kMaxJoinedTextLength) {
            FailRunWithString(result, base::StringId::RunTextTooLong);
            return false;
        }
        // The destination holds the only copy of the left Text (a stack slot, or the local that the
        // join is stored back into): growing it in place gives the same Text without copying it.
        if (&destination == &left) {
            destination.AppendText(right.AsText());
            return true;
        }
    }
    // Evaluated aside first: the destination may also be an operand.
    Value value = EvaluateBinary(op, left, right);
    destination = std::move(value);
    return true;
}

void UnarySlow(OpCode op, Value& top) { top = EvaluateUnary(op, top); }

}  // namespace vn::scripting
