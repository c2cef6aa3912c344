#include "Scripting/VirtualMachine.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "App/LocalizedStrings.h"
#include "App/Text/Utf.h"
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

[[gnu::cold]] void FailRunWithString(ExecutionResult& result, app::StringId id) {
    FailRun(result, app::Utf16ToUtf8(app::LoadLocalizedString(id, 1024)));
}

template <typename Name>
[[gnu::cold]] void FailCall(ExecutionResult& result, Name name, const std::string& error) {
    std::string text(name);
    text.append(": ").append(error);
    FailRun(result, std::move(text));
}

// The builtin call's rare work, kept out of the loop. Returns false when the run ends.
[[gnu::noinline]] bool CallBuiltin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                   Stack& stack, std::uint32_t& height, std::uint32_t pc, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < kBuiltinCount);
    VN_VM_ASSERT(n <= height);
    const BuiltinEntry& row =
        context.replacementBuiltinTable ? context.replacementBuiltinTable[index] : GetBuiltinTable()[index];
    context.currentCallInstruction = pc;
    const std::span<Value> args(stack.data() + (height - n), n);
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
    stack[height++] = std::move(call.value);
    return true;
}

[[gnu::noinline]] bool CallPlugin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                  Stack& stack, std::uint32_t& height, std::uint32_t operand) {
    const std::uint16_t index = CallIndex(operand);
    const std::uint16_t n = CallArgumentCount(operand);
    VN_VM_ASSERT(index < program.pluginCalls.size());
    VN_VM_ASSERT(n <= height);
    const PluginBuiltinRef& reference = program.pluginCalls[index];
    const std::span<const Value> args(stack.data() + (height - n), n);

    BuiltinResult call;
    if (context.sandboxWorld != nullptr)
        call.Fail(app::StringId::NotAvailableInSandbox);
    else if (IPluginBuiltinProvider* provider = GetPluginBuiltinProvider())
        call = provider->Invoke(reference, args, context);
    else
        call.Fail(app::StringId::PluginNoLongerAvailable);

    height -= n;
    if (!call.ok) {
        FailCall(result, reference.builtinName, call.error);
        return false;
    }
    stack[height++] = std::move(call.value);
    return true;
}

}  // namespace

ExecutionResult& ExecuteProgram(ExecutionResult& result, const Program& program, ExecutionContext& context) {
    result.ok = true;
    result.error.clear();
    result.result = Value();

    std::vector<Value> locals(program.localNames.size());  // every local starts as Integer 0
    Stack stack;
    std::uint32_t height = 0;

    const Instruction* const code = program.instructions.data();
    const std::size_t count = program.instructions.size();
    const Value* const constants = program.constants.data();
    const std::uint32_t stepLimit = context.stepLimit;
    std::uint32_t steps = 0;
    std::uint32_t pc = 0;

    // The two operands of a two-operand instruction: left pushed first.
#define VN_LEFT stack[height - 2]
#define VN_RIGHT stack[height - 1]

    while (pc < count) {
        if (stepLimit != 0 && ++steps > stepLimit) {
            context.stepLimitReached = true;
            FailRunWithString(result, app::StringId::RunStepLimitExceeded);
            return result;
        }
        if (context.stopToken.stop_requested()) {
            FailRunWithString(result, app::StringId::ExecutionCancelled);
            return result;
        }

        const Instruction instruction = code[pc];
        if (!IsKnownOpCode(instruction.opcode)) {
            // The verifier refuses such a byte; should one arrive anyway, the run ends here.
            FailRunWithString(result, app::StringId::ScriptFailedSafetyCheck);
            return result;
        }
        const std::uint32_t operand = instruction.operand;
        const auto op = static_cast<OpCode>(instruction.opcode);
        switch (op) {
            case OpCode::PushConst:
                VN_VM_ASSERT(operand < program.constants.size());
                VN_VM_ASSERT(height < kMaxStackDepth);
                stack[height++] = constants[operand];
                ++pc;
                break;
            case OpCode::LoadLocal:
                VN_VM_ASSERT(operand < locals.size());
                VN_VM_ASSERT(height < kMaxStackDepth);
                stack[height++] = locals[operand];
                ++pc;
                break;
            case OpCode::StoreLocal:
                VN_VM_ASSERT(operand < locals.size());
                VN_VM_ASSERT(height >= 1);
                locals[operand] = std::move(stack[--height]);
                ++pc;
                break;
            case OpCode::CallBuiltin:
                VN_VM_ASSERT(height + 1 - CallArgumentCount(operand) <= kMaxStackDepth);
                if (!CallBuiltin(result, program, context, stack, height, pc, operand)) return result;
                ++pc;
                break;
            case OpCode::CallPlugin:
                VN_VM_ASSERT(height + 1 - CallArgumentCount(operand) <= kMaxStackDepth);
                if (!CallPlugin(result, program, context, stack, height, operand)) return result;
                ++pc;
                break;
            case OpCode::Jump:
                VN_VM_ASSERT(operand < count);
                pc = operand;
                break;
            case OpCode::JumpIfFalse: {
                VN_VM_ASSERT(operand < count);
                VN_VM_ASSERT(height >= 1);
                --height;
                // Conditions are mostly Bools (comparisons make them): test those without a call.
                const Value& condition = stack[height];
                const bool truth = condition.IsBool() ? condition.AsBool() : IsTruthy(condition);
                pc = truth ? pc + 1 : operand;
                break;
            }
            case OpCode::Pop:
                VN_VM_ASSERT(height >= 1);
                --height;
                ++pc;
                break;
            case OpCode::Add:
            case OpCode::Sub:
            case OpCode::Mul:
            case OpCode::Div:
            case OpCode::BitAnd:
            case OpCode::BitOr:
            case OpCode::BitXor:
            case OpCode::ShiftLeft:
            case OpCode::ShiftRight:
            case OpCode::Equal:
            case OpCode::NotEqual:
            case OpCode::Less:
            case OpCode::LessEqual:
            case OpCode::Greater:
            case OpCode::GreaterEqual:
            case OpCode::And:
            case OpCode::Or: {
                VN_VM_ASSERT(height >= 2);
                Value& left = VN_LEFT;
                const Value& right = VN_RIGHT;
                if (left.IsInteger() && right.IsInteger()) {
                    // The common case inline, without allocation.
                    const std::int64_t a = left.AsInteger();
                    const std::int64_t b = right.AsInteger();
                    switch (op) {
                        case OpCode::Add: left = Value::Integer(integer_ops::Add(a, b)); break;
                        case OpCode::Sub: left = Value::Integer(integer_ops::Sub(a, b)); break;
                        case OpCode::Mul: left = Value::Integer(integer_ops::Mul(a, b)); break;
                        case OpCode::Div: left = Value::Integer(integer_ops::Div(a, b)); break;
                        case OpCode::BitAnd: left = Value::Integer(a & b); break;
                        case OpCode::BitOr: left = Value::Integer(a | b); break;
                        case OpCode::BitXor: left = Value::Integer(a ^ b); break;
                        case OpCode::ShiftLeft: left = Value::Integer(integer_ops::ShiftLeft(a, b)); break;
                        case OpCode::ShiftRight: left = Value::Integer(integer_ops::ShiftRight(a, b)); break;
                        case OpCode::Equal: left = Value::Bool(a == b); break;
                        case OpCode::NotEqual: left = Value::Bool(a != b); break;
                        // Integers compare as doubles, so beyond 2^53 with double precision.
                        case OpCode::Less: left = Value::Bool(static_cast<double>(a) < static_cast<double>(b)); break;
                        case OpCode::LessEqual:
                            left = Value::Bool(static_cast<double>(a) <= static_cast<double>(b));
                            break;
                        case OpCode::Greater:
                            left = Value::Bool(static_cast<double>(a) > static_cast<double>(b));
                            break;
                        case OpCode::GreaterEqual:
                            left = Value::Bool(static_cast<double>(a) >= static_cast<double>(b));
                            break;
                        case OpCode::And: left = Value::Bool(a != 0 && b != 0); break;
                        case OpCode::Or: left = Value::Bool(a != 0 || b != 0); break;
                        default: left = EvaluateBinary(op, left, right); break;
                    }
                } else {
                    if (op == OpCode::Add && left.IsText() && right.IsText() &&
                        left.AsText().size() + right.AsText().size() > kMaxJoinedTextLength) {
                        FailRunWithString(result, app::StringId::RunTextTooLong);
                        return result;
                    }
                    left = EvaluateBinary(op, left, right);
                }
                --height;
                ++pc;
                break;
            }
            case OpCode::Not:
            case OpCode::Negate:
            case OpCode::BitNot: {
                VN_VM_ASSERT(height >= 1);
                Value& top = stack[height - 1];
                top = EvaluateUnary(op, top);
                ++pc;
                break;
            }
            case OpCode::Halt:
                VN_VM_ASSERT(height <= 1);
                if (height != 0) result.result = std::move(stack[height - 1]);
                return result;
        }
    }
#undef VN_LEFT
#undef VN_RIGHT
    // Past the last instruction without a Halt: impossible for a verified Program.
    return result;
}

}  // namespace vn::scripting
