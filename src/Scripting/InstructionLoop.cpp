// The machine over the raw instructions, one at a time, with the step limit and the stop request
// checked before each: how every run was executed before the derived execution form. It stays as the
// reference that the derived form must match instruction for instruction, as the bench's "old form",
// and as the way to finish a run whose remaining step budget is smaller than the next block.
#include <cstdint>
#include <utility>

#include "Scripting/MachineSupport.h"
#include "Scripting/Operators.h"
#include "Scripting/VirtualMachine.h"

namespace vn::scripting {

VN_VM_THREADED_DISPATCH
ExecutionResult& RunInstructions(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                 MachineFrame& frame, MachinePosition position) {
    // The hot state lives in locals of this frame that no call can reach: the stack, its top, the
    // locals and the next instruction as plain pointers.
    Value* const stack = frame.stack.data();
    Value* sp = position.sp;  // one past the top value: the height is sp - stack
    Value* const locals = frame.locals.data();
#define VN_HEIGHT static_cast<std::uint32_t>(sp - stack)

    const Instruction* const code = program.instructions.data();
    const std::size_t count = program.instructions.size();
    const Value* const constants = program.constants.data();
    std::uint64_t budget = position.budget;
    // A copy of the token in this frame saves reaching through the context on every instruction.
    const std::stop_token stopToken = context.stopToken;
    // The instruction to run next, as a pointer; the program counter is its distance from code.
    const Instruction* ip = code + position.pc;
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
        } else if (!BinarySlow(result, OpCode::name, left, right, left)) {      \
            return result;                                                      \
        }                                                                       \
        --sp;                                                                   \
        ++ip;                                                                   \
        VN_NEXT;                                                                \
    }

    // Threaded dispatch: every handler ends with its own copy of the checks and the jump to the next
    // handler, so the processor predicts each opcode's successor separately instead of funnelling
    // every instruction through one indirect jump. The step and stop checks run once before each
    // instruction, and a byte beyond the opcode table ends the run.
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
            VN_VM_ASSERT(operand < frame.locals.size());
            VN_VM_ASSERT(VN_HEIGHT < kMaxStackDepth);
            *sp++ = locals[operand];
            ++ip;
            VN_NEXT;
        VN_CASE(StoreLocal)
            VN_VM_ASSERT(operand < frame.locals.size());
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
        VN_BINARY(Add, Value::Integer(IntegerArithmetic<OpCode::Add>(a, b)))
        VN_BINARY(Sub, Value::Integer(IntegerArithmetic<OpCode::Sub>(a, b)))
        VN_BINARY(Mul, Value::Integer(IntegerArithmetic<OpCode::Mul>(a, b)))
        VN_BINARY(Div, Value::Integer(IntegerArithmetic<OpCode::Div>(a, b)))
        VN_BINARY(BitAnd, Value::Integer(IntegerArithmetic<OpCode::BitAnd>(a, b)))
        VN_BINARY(BitOr, Value::Integer(IntegerArithmetic<OpCode::BitOr>(a, b)))
        VN_BINARY(BitXor, Value::Integer(IntegerArithmetic<OpCode::BitXor>(a, b)))
        VN_BINARY(ShiftLeft, Value::Integer(IntegerArithmetic<OpCode::ShiftLeft>(a, b)))
        VN_BINARY(ShiftRight, Value::Integer(IntegerArithmetic<OpCode::ShiftRight>(a, b)))
        VN_BINARY(Equal, Value::Bool(IntegerCondition<OpCode::Equal>(a, b)))
        VN_BINARY(NotEqual, Value::Bool(IntegerCondition<OpCode::NotEqual>(a, b)))
        VN_BINARY(Less, Value::Bool(IntegerCondition<OpCode::Less>(a, b)))
        VN_BINARY(LessEqual, Value::Bool(IntegerCondition<OpCode::LessEqual>(a, b)))
        VN_BINARY(Greater, Value::Bool(IntegerCondition<OpCode::Greater>(a, b)))
        VN_BINARY(GreaterEqual, Value::Bool(IntegerCondition<OpCode::GreaterEqual>(a, b)))
        VN_BINARY(And, Value::Bool(IntegerCondition<OpCode::And>(a, b)))
        VN_BINARY(Or, Value::Bool(IntegerCondition<OpCode::Or>(a, b)))
        VN_CASE(Not)
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            UnaryInPlace<OpCode::Not>(sp[-1]);
            ++ip;
            VN_NEXT;
        VN_CASE(Negate)
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            UnaryInPlace<OpCode::Negate>(sp[-1]);
            ++ip;
            VN_NEXT;
        VN_CASE(BitNot)
            VN_VM_ASSERT(VN_HEIGHT >= 1);
            UnaryInPlace<OpCode::BitNot>(sp[-1]);
            ++ip;
            VN_NEXT;
        VN_CASE(Halt)
            VN_VM_ASSERT(VN_HEIGHT <= 1);
            if (sp != stack) result.result = std::move(sp[-1]);
            return result;
    }

stepLimitHit:
    FailStepLimit(result, context);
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

ExecutionResult& ExecuteProgramReference(ExecutionResult& result, const Program& program, ExecutionContext& context) {
    result.ok = true;
    result.error.clear();
    result.result = Value();
    MachineFrame frame(program);
    return RunInstructions(result, program, context, frame, {0, frame.stack.data(), StepBudget(context)});
}

}  // namespace vn::scripting
