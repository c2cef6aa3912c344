#include "Scripting/VirtualMachine.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/MacroPlaybackHook.h"
#include "Scripting/Operators.h"
#include "Scripting/PluginBuiltinProvider.h"

#ifdef VN_VM_CHECKED
#define VN_VM_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::vn::scripting::VmCheckFailed(#condition, __LINE__))
#else
#define VN_VM_ASSERT(condition) static_cast<void>(0)
#endif

namespace vn::scripting {

#ifdef VN_VM_CHECKED
// A breach means a program reached the machine without passing the verifier, or the verifier let a
// fault through: either way nothing must run on.
[[noreturn, gnu::noinline, gnu::cold]] void VmCheckFailed(const char* condition, int line) {
    std::fprintf(stderr, "virtual machine check failed (VirtualMachine.cpp:%d): %s\n", line, condition);
    std::abort();
}
#endif

namespace {

using Stack = std::array<Value, kMaxStackDepth>;

void FailRun(ExecutionResult& result, std::string utf8Error) {
    result.ok = false;
    result.error = std::move(utf8Error);
    result.result = Value();
}

[[gnu::cold]] void FailRunWithString(ExecutionResult& result, base::StringId id) {
    FailRun(result, base::Utf16ToUtf8(base::LoadLocalizedString(id, 1024)));
}

template <typename Name>
[[gnu::cold]] void FailCall(ExecutionResult& result, Name name, const std::string& error) {
    std::string text(name);
    text.append(": ").append(error);
    FailRun(result, std::move(text));
}

// The builtin call's rare work, kept out of the loop. Returns false when the run ends.
// The caller keeps the stack top in a register: on success the height becomes height - n + 1.
[[gnu::noinline]] bool CallBuiltin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                   Value* stack, std::uint32_t height, std::uint32_t pc, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < kBuiltinCount);
    VN_VM_ASSERT(n <= height);
    const BuiltinEntry& row =
        context.replacementBuiltinTable ? context.replacementBuiltinTable[index] : GetBuiltinTable()[index];
    context.currentCallInstruction = pc;
    const std::span<Value> args(stack + (height - n), n);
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
    stack[height] = std::move(call.value);
    return true;
}

[[gnu::noinline]] bool CallPlugin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                  Value* stack, std::uint32_t height, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < program.pluginCalls.size());
    VN_VM_ASSERT(n <= height);
    const PluginBuiltinRef& reference = program.pluginCalls[index];
    const std::span<const Value> args(stack + (height - n), n);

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

// A two-operand instruction on anything but two Integers: coercions, Reals, Text joins and
// comparisons. Returns false when the run ends (a join beyond the longest Text).
[[gnu::noinline]] bool BinarySlow(ExecutionResult& result, OpCode op, Value& left, const Value& right) {
    if (op == OpCode::Add && left.IsText() && right.IsText() &&
        left.AsText().size() + right.AsText().size() > kMaxJoinedTextLength) {
        FailRunWithString(result, base::StringId::RunTextTooLong);
        return false;
    }
    left = EvaluateBinary(op, left, right);
    return true;
}

[[gnu::noinline]] void UnarySlow(OpCode op, Value& top) { top = EvaluateUnary(op, top); }

}  // namespace

// GCC would otherwise fold the handlers' copies of the dispatch back into one shared jump
// (cross-jumping and global common subexpressions), undoing the threaded dispatch below.
[[gnu::optimize("no-gcse", "no-crossjumping")]]
ExecutionResult& ExecuteProgram(ExecutionResult& result, const Program& program, ExecutionContext& context) {
    result.ok = true;
    result.error.clear();
    result.result = Value();

    std::vector<Value> localStore(program.localNames.size());  // every local starts as Integer 0
    Stack stackStore;
    // The hot state lives in locals of this frame that no call can reach: the stack, its top, the
    // locals and the next instruction as plain pointers.
    Value* const stack = stackStore.data();
    Value* sp = stack;  // one past the top value: the height is sp - stack
    Value* const locals = localStore.data();
#define VN_HEIGHT static_cast<std::uint32_t>(sp - stack)

    const Instruction* const code = program.instructions.data();
    const std::size_t count = program.instructions.size();
    const Value* const constants = program.constants.data();
    // The step limit as one countdown: at most stepLimit instructions run. No limit (0) gets a
    // budget that no run can spend (2^64 instructions).
    std::uint64_t budget = context.stepLimit != 0 ? context.stepLimit : UINT64_MAX;
    // A copy of the token in this frame saves reaching through the context on every instruction.
    const std::stop_token stopToken = context.stopToken;
    // The instruction to run next, as a pointer; the program counter is its distance from code.
    const Instruction* ip = code;
    const Instruction* const end = code + count;

    // Two-operand instructions: the left operand was pushed first and takes the result. Two
    // Integers are worked here without a call; every other pair goes to BinarySlow.
#define VN_BINARY(name, integerResult)                                          \
    VN_CASE(name) {                                                             \
        VN_VM_ASSERT(VN_HEIGHT >= 2);                                           \
        Value& left = sp[-2];                                                   \
        const Value& right = sp[-1];                                            \
        if (left.IsInteger() && right.IsInteger()) [[likely]] {                 \
            const std::int64_t a = left.AsInteger();                            \
            const std::int64_t b = right.AsInteger();                           \
            left = (integerResult);                                             \
        } else if (!BinarySlow(result, OpCode::name, left, right)) {            \
            return result;                                                      \
        }                                                                       \
        --sp;                                                                   \
        ++ip;                                                                   \
        VN_NEXT;                                                                \
    }

    // Threaded dispatch: every handler ends with its own copy of the checks and the jump to the next
    // handler, so the processor predicts each opcode's successor separately instead of funnelling
    // every instruction through one indirect jump. The step and stop checks still run once before
    // each instruction, and a byte beyond the opcode table ends the run.
    static const void* const kHandlers[] = {
#define VN_OPCODE(name, operand, stack) &&op_##name,
#include "Scripting/OpCodes.def"
#undef VN_OPCODE
    };
    static_assert(std::size(kHandlers) == kOpCodeCount);
    std::uint32_t operand = 0;
#define VN_CASE(name) op_##name:
#define VN_NEXT                                                                   \
    do {                                                                          \
        if (ip >= end) [[unlikely]] goto finished;                                \
        if (budget-- == 0) [[unlikely]] goto stepLimitHit;                        \
        if (stopToken.stop_requested()) [[unlikely]] goto stopped;                \
        const Instruction instruction = *ip;                                      \
        operand = instruction.operand;                                            \
        if (!IsKnownOpCode(instruction.opcode)) [[unlikely]] goto unknownOpCode;  \
        goto* kHandlers[instruction.opcode];                                      \
    } while (false)

    VN_NEXT;
    {
        VN_CASE(PushConst)
            VN_VM_ASSERT(operand < program.constants.size());
            VN_VM_ASSERT(VN_HEIGHT < kMaxStackDepth);
            *sp++ = constants[operand];
            ++ip;
            VN_NEXT;
        VN_CASE(LoadLocal)
            VN_VM_ASSERT(operand < localStore.size());
            VN_VM_ASSERT(VN_HEIGHT < kMaxStackDepth);
            *sp++ = locals[operand];
            ++ip;
            VN_NEXT;
        VN_CASE(StoreLocal)
            VN_VM_ASSERT(operand < localStore.size());
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            locals[operand] = std::move(*--sp);
            ++ip;
            VN_NEXT;
        VN_CASE(CallBuiltin)
            VN_VM_ASSERT(CallArgumentCount(operand) <= VN_HEIGHT);
            VN_VM_ASSERT(VN_HEIGHT + 1 - CallArgumentCount(operand) <= kMaxStackDepth);
            if (!CallBuiltin(result, program, context, stack, VN_HEIGHT, static_cast<std::uint32_t>(ip - code), operand))
                return result;
            sp = sp - CallArgumentCount(operand) + 1;
            ++ip;
            VN_NEXT;
        VN_CASE(CallPlugin)
            VN_VM_ASSERT(CallArgumentCount(operand) <= VN_HEIGHT);
            VN_VM_ASSERT(VN_HEIGHT + 1 - CallArgumentCount(operand) <= kMaxStackDepth);
            if (!CallPlugin(result, program, context, stack, VN_HEIGHT, operand)) return result;
            sp = sp - CallArgumentCount(operand) + 1;
            ++ip;
            VN_NEXT;
        VN_CASE(Jump)
            VN_VM_ASSERT(operand < count);
            ip = code + operand;
            VN_NEXT;
        VN_CASE(JumpIfFalse) {
            VN_VM_ASSERT(operand < count);
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            // Conditions are mostly Bools (comparisons make them): test those without a call.
            const Value& condition = *--sp;
            const bool truth = condition.IsBool() ? condition.AsBool() : IsTruthy(condition);
            ip = truth ? ip + 1 : code + operand;
            VN_NEXT;
        }
        VN_CASE(Pop)
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            --sp;
            ++ip;
            VN_NEXT;
        VN_BINARY(Add, Value::Integer(integer_ops::Add(a, b)))
        VN_BINARY(Sub, Value::Integer(integer_ops::Sub(a, b)))
        VN_BINARY(Mul, Value::Integer(integer_ops::Mul(a, b)))
        VN_BINARY(Div, Value::Integer(integer_ops::Div(a, b)))
        VN_BINARY(BitAnd, Value::Integer(a & b))
        VN_BINARY(BitOr, Value::Integer(a | b))
        VN_BINARY(BitXor, Value::Integer(a ^ b))
        VN_BINARY(ShiftLeft, Value::Integer(integer_ops::ShiftLeft(a, b)))
        VN_BINARY(ShiftRight, Value::Integer(integer_ops::ShiftRight(a, b)))
        VN_BINARY(Equal, Value::Bool(a == b))
        VN_BINARY(NotEqual, Value::Bool(a != b))
        // Integers compare as doubles, so beyond 2^53 with double precision.
        VN_BINARY(Less, Value::Bool(static_cast<double>(a) < static_cast<double>(b)))
        VN_BINARY(LessEqual, Value::Bool(static_cast<double>(a) <= static_cast<double>(b)))
        VN_BINARY(Greater, Value::Bool(static_cast<double>(a) > static_cast<double>(b)))
        VN_BINARY(GreaterEqual, Value::Bool(static_cast<double>(a) >= static_cast<double>(b)))
        VN_BINARY(And, Value::Bool(a != 0 && b != 0))
        VN_BINARY(Or, Value::Bool(a != 0 || b != 0))
        VN_CASE(Not) {
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            Value& top = sp[-1];
            if (top.IsBool())
                top = Value::Bool(!top.AsBool());
            else if (top.IsInteger())
                top = Value::Bool(top.AsInteger() == 0);
            else
                UnarySlow(OpCode::Not, top);
            ++ip;
            VN_NEXT;
        }
        VN_CASE(Negate) {
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            Value& top = sp[-1];
            if (top.IsInteger())
                top = Value::Integer(integer_ops::Negate(top.AsInteger()));
            else
                UnarySlow(OpCode::Negate, top);
            ++ip;
            VN_NEXT;
        }
        VN_CASE(BitNot) {
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            Value& top = sp[-1];
            if (top.IsInteger())
                top = Value::Integer(~top.AsInteger());
            else
                UnarySlow(OpCode::BitNot, top);
            ++ip;
            VN_NEXT;
        }
        VN_CASE(Halt)
            VN_VM_ASSERT(VN_HEIGHT <= 1);
            if (sp != stack) result.result = std::move(sp[-1]);
            return result;
    }

stepLimitHit:
    context.stepLimitReached = true;
    FailRunWithString(result, base::StringId::RunStepLimitExceeded);
    return result;
stopped:
    FailRunWithString(result, base::StringId::ExecutionCancelled);
    return result;
unknownOpCode:
    // The verifier refuses such a byte; should one arrive anyway, the run ends here.
    FailRunWithString(result, base::StringId::ScriptFailedSafetyCheck);
    return result;
finished:
#undef VN_NEXT
#undef VN_CASE
#undef VN_BINARY
#undef VN_HEIGHT
    // Past the last instruction without a Halt: impossible for a verified Program.
    return result;
}

}  // namespace vn::scripting
