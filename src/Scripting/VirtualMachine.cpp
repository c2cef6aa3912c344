#include "Scripting/VirtualMachine.h"

#include <cstdint>
#include <utility>

#include "Scripting/ExecutionForm.h"
#include "Scripting/MachineSupport.h"
#include "Scripting/Operators.h"

namespace vn::scripting {
namespace {

// A comparison on anything but two Integers, as the Bool that JumpIfFalse would read.
[[gnu::noinline]] bool ConditionSlow(OpCode op, const Value& left, const Value& right) {
    return EvaluateBinary(op, left, right).AsBool();
}

// Conditions are mostly Bools (comparisons make them): those are tested without a call.
bool Truth(const Value& condition) noexcept { return condition.IsBool() ? condition.AsBool() : IsTruthy(condition); }

// GCC would otherwise fold the handlers' copies of the dispatch back into one shared jump
// (cross-jumping and global common subexpressions), undoing the threaded dispatch below.
[[gnu::optimize("no-gcse", "no-crossjumping")]]
ExecutionResult& RunForm(ExecutionResult& result, const Program& program, const ExecutionForm& form,
                         ExecutionContext& context) {
    MachineFrame frame(program);
    // The hot state lives in locals of this frame that no call can reach.
    Value* const stack = frame.stack.data();
    Value* sp = stack;  // one past the top value: the height is sp - stack
    Value* const locals = frame.locals.data();
    const Value* const constants = program.constants.data();
    const FusedInstruction* const code = form.code.data();
    const FusedInstruction* ip = code;
    const FusedInstruction* next = code;  // the instruction a transfer goes to
    std::uint64_t budget = StepBudget(context);
    // A copy of the token in this frame saves reaching through the context at every test.
    const std::stop_token stopToken = context.stopToken;

#define VN_HEIGHT static_cast<std::uint32_t>(sp - stack)
#define VN_NEEDS(n) VN_VM_ASSERT(VN_HEIGHT >= (n))
#define VN_ROOM(n) VN_VM_ASSERT(VN_HEIGHT + (n) <= kMaxStackDepth)
#define VN_LOCAL(index) (VN_VM_ASSERT((index) < form.localCount), locals[index])
#define VN_CONSTANT(index) (VN_VM_ASSERT((index) < form.constantCount), constants[index])
#define VN_TARGET(distance)                                                                \
    (VN_VM_ASSERT(ip + static_cast<std::int32_t>(distance) >= code &&                      \
                  ip + static_cast<std::int32_t>(distance) < code + form.code.size()),     \
     ip + static_cast<std::int32_t>(distance))

    static const void* const kHandlers[] = {
#define VN_FUSED(shape, operation) &&fused_##shape##_##operation,
#define VN_FUSED_CONTROL(name) &&fused_Control_##name,
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL
    };
    static_assert(std::size(kHandlers) == kFusedOpCount);

    // Threaded dispatch, as in the raw loop, but with no check in it: the checks belong to the
    // instructions that enter a block.
#define VN_DISPATCH                                                          \
    do {                                                                     \
        VN_VM_ASSERT(ip >= code && ip < code + form.code.size());            \
        goto* kHandlers[static_cast<std::uint32_t>(ip->op)];                 \
    } while (false)
    // Charges the block that next starts; a budget too small for it goes on in the raw loop.
#define VN_CHARGE                                                            \
    do {                                                                     \
        VN_VM_ASSERT(next->entryCost != 0);                                  \
        if (budget < next->entryCost) [[unlikely]] goto handOff;             \
        budget -= next->entryCost;                                           \
    } while (false)
#define VN_STOP_TEST                                                         \
    do {                                                                     \
        if (stopToken.stop_requested()) [[unlikely]] goto stopped;           \
    } while (false)
    // Goes to next, a block's first instruction; a jump back tests the stop request.
#define VN_TRANSFER                                                          \
    do {                                                                     \
        VN_CHARGE;                                                           \
        if (next <= ip) VN_STOP_TEST;                                        \
        ip = next;                                                           \
        VN_DISPATCH;                                                         \
    } while (false)

    // left X right into destination (which may be left itself): Integers inline, the rest through
    // the general operator code.
#define VN_OPERATION(operation, leftValue, rightValue, destinationValue)                              \
    {                                                                                                 \
        const Value& left = leftValue;                                                                \
        const Value& right = rightValue;                                                              \
        Value& destination = destinationValue;                                                        \
        if (left.IsInteger() && right.IsInteger()) [[likely]]                                         \
            SetIntegerResult<OpCode::operation>(destination, left.AsInteger(), right.AsInteger());      \
        else if (!BinarySlow(result, OpCode::operation, left, right, destination))                    \
            return result;                                                                            \
    }
    // left X right as a truth value, then the jump: to target when false, else to the next.
#define VN_CONDITION_JUMP(operation, leftValue, rightValue, popped, target)                           \
    {                                                                                                 \
        const Value& left = leftValue;                                                                \
        const Value& right = rightValue;                                                              \
        const bool truth = left.IsInteger() && right.IsInteger()                                      \
                               ? IntegerCondition<OpCode::operation>(left.AsInteger(), right.AsInteger()) \
                               : ConditionSlow(OpCode::operation, left, right);                       \
        sp -= (popped);                                                                               \
        next = truth ? ip + 1 : VN_TARGET(target);                                                    \
        VN_TRANSFER;                                                                                  \
    }

    // One handler per row of FusedOps.def, by shape. The Single rows are written out below.
#define VN_HANDLER_Single(operation)
#define VN_HANDLER_LocalLocal(operation)                                                \
    fused_LocalLocal_##operation:                                                       \
        VN_ROOM(1);                                                                     \
        VN_OPERATION(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), *sp)                  \
        ++sp;                                                                           \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_LocalConst(operation)                                                \
    fused_LocalConst_##operation:                                                       \
        VN_ROOM(1);                                                                     \
        VN_OPERATION(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), *sp)               \
        ++sp;                                                                           \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_Local(operation)                                                     \
    fused_Local_##operation:                                                            \
        VN_NEEDS(1);                                                                    \
        VN_OPERATION(operation, sp[-1], VN_LOCAL(ip->a), sp[-1])                        \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_Const(operation)                                                     \
    fused_Const_##operation:                                                            \
        VN_NEEDS(1);                                                                    \
        VN_OPERATION(operation, sp[-1], VN_CONSTANT(ip->a), sp[-1])                     \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_LocalLocalStore(operation)                                           \
    fused_LocalLocalStore_##operation:                                                  \
        VN_OPERATION(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), VN_LOCAL(ip->c))      \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_LocalConstStore(operation)                                           \
    fused_LocalConstStore_##operation:                                                  \
        VN_OPERATION(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), VN_LOCAL(ip->c))   \
        ++ip;                                                                           \
        VN_DISPATCH;
    // The result is made where the left operand lies (a join grows it there) and moved to the local.
#define VN_HANDLER_Store(operation)                                                     \
    fused_Store_##operation:                                                            \
        VN_NEEDS(2);                                                                    \
        if (sp[-2].IsInteger() && sp[-1].IsInteger()) [[likely]]                        \
            SetIntegerResult<OpCode::operation>(VN_LOCAL(ip->a), sp[-2].AsInteger(), sp[-1].AsInteger()); \
        else if (!BinarySlow(result, OpCode::operation, sp[-2], sp[-1], sp[-2]))        \
            return result;                                                              \
        else                                                                            \
            VN_LOCAL(ip->a) = std::move(sp[-2]);                                        \
        sp -= 2;                                                                        \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_LocalLocalJump(operation)                                            \
    fused_LocalLocalJump_##operation:                                                   \
        VN_CONDITION_JUMP(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), 0, ip->c)
#define VN_HANDLER_LocalConstJump(operation)                                            \
    fused_LocalConstJump_##operation:                                                   \
        VN_CONDITION_JUMP(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), 0, ip->c)
#define VN_HANDLER_LocalJump(operation)                                                 \
    fused_LocalJump_##operation:                                                        \
        VN_NEEDS(1);                                                                    \
        VN_CONDITION_JUMP(operation, sp[-1], VN_LOCAL(ip->a), 1, ip->b)
#define VN_HANDLER_ConstJump(operation)                                                 \
    fused_ConstJump_##operation:                                                        \
        VN_NEEDS(1);                                                                    \
        VN_CONDITION_JUMP(operation, sp[-1], VN_CONSTANT(ip->a), 1, ip->b)
#define VN_HANDLER_Jump(operation)                                                      \
    fused_Jump_##operation:                                                             \
        VN_NEEDS(2);                                                                    \
        VN_CONDITION_JUMP(operation, sp[-2], sp[-1], 2, ip->a)
#define VN_HANDLER_Copy(operation)                                                      \
    fused_Copy_##operation:                                                             \
        VN_LOCAL(ip->b) = VN_LOCAL(ip->a);                                              \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_Set(operation)                                                       \
    fused_Set_##operation:                                                              \
        VN_LOCAL(ip->b) = VN_CONSTANT(ip->a);                                           \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_Test(operation)                                                      \
    fused_Test_##operation:                                                             \
        next = Truth(VN_LOCAL(ip->a)) ? ip + 1 : VN_TARGET(ip->b);                      \
        VN_TRANSFER;
#define VN_HANDLER_Pair(operation)                                                      \
    fused_Pair_##operation:                                                             \
        VN_ROOM(2);                                                                     \
        sp[0] = VN_CONSTANT(ip->a);                                                     \
        sp[1] = VN_CONSTANT(ip->b);                                                     \
        sp += 2;                                                                        \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_HANDLER_Replace(operation)                                                   \
    fused_Replace_##operation:                                                          \
        VN_NEEDS(1);                                                                    \
        sp[-1] = VN_CONSTANT(ip->a);                                                    \
        ++ip;                                                                           \
        VN_DISPATCH;
#define VN_SINGLE_BINARY(operation)                                                     \
    fused_Single_##operation:                                                           \
        VN_NEEDS(2);                                                                    \
        VN_OPERATION(operation, sp[-2], sp[-1], sp[-2])                                 \
        --sp;                                                                           \
        ++ip;                                                                           \
        VN_DISPATCH;

    // The run starts by entering the first block, like any other.
    next = code;
    VN_CHARGE;
    VN_STOP_TEST;
    VN_DISPATCH;
    {
#define VN_FUSED(shape, operation) VN_HANDLER_##shape(operation)
#define VN_FUSED_CONTROL(name)
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL

    fused_Single_PushConst:
        VN_ROOM(1);
        *sp++ = VN_CONSTANT(ip->a);
        ++ip;
        VN_DISPATCH;
    fused_Single_LoadLocal:
        VN_ROOM(1);
        *sp++ = VN_LOCAL(ip->a);
        ++ip;
        VN_DISPATCH;
    fused_Single_StoreLocal:
        VN_NEEDS(1);
        VN_LOCAL(ip->a) = std::move(*--sp);
        ++ip;
        VN_DISPATCH;
    fused_Single_Pop:
        VN_NEEDS(1);
        --sp;
        ++ip;
        VN_DISPATCH;
    // A call is the last instruction of its block: no call starts after a stop request is seen, and
    // the block after it is entered with the stop request tested, as every instruction once was.
    fused_Single_CallBuiltin:
        VN_NEEDS(CallArgumentCount(ip->a));
        VN_STOP_TEST;
        if (!CallBuiltin(result, program, context, stack, VN_HEIGHT, ip->source, ip->a)) return result;
        sp = sp - CallArgumentCount(ip->a) + 1;
        next = ip + 1;
        VN_CHARGE;
        VN_STOP_TEST;
        ip = next;
        VN_DISPATCH;
    fused_Single_CallPlugin:
        VN_NEEDS(CallArgumentCount(ip->a));
        VN_STOP_TEST;
        if (!CallPlugin(result, program, context, stack, VN_HEIGHT, ip->a)) return result;
        sp = sp - CallArgumentCount(ip->a) + 1;
        next = ip + 1;
        VN_CHARGE;
        VN_STOP_TEST;
        ip = next;
        VN_DISPATCH;
    fused_Single_Jump:
        next = VN_TARGET(ip->a);
        VN_TRANSFER;
    fused_Single_JumpIfFalse:
        VN_NEEDS(1);
        --sp;
        next = Truth(*sp) ? ip + 1 : VN_TARGET(ip->a);
        VN_TRANSFER;
    VN_SINGLE_BINARY(Add)
    VN_SINGLE_BINARY(Sub)
    VN_SINGLE_BINARY(Mul)
    VN_SINGLE_BINARY(Div)
    VN_SINGLE_BINARY(Equal)
    VN_SINGLE_BINARY(NotEqual)
    VN_SINGLE_BINARY(Less)
    VN_SINGLE_BINARY(LessEqual)
    VN_SINGLE_BINARY(Greater)
    VN_SINGLE_BINARY(GreaterEqual)
    VN_SINGLE_BINARY(And)
    VN_SINGLE_BINARY(Or)
    VN_SINGLE_BINARY(BitAnd)
    VN_SINGLE_BINARY(BitOr)
    VN_SINGLE_BINARY(BitXor)
    VN_SINGLE_BINARY(ShiftLeft)
    VN_SINGLE_BINARY(ShiftRight)
    fused_Single_Not: {
        VN_NEEDS(1);
        Value& top = sp[-1];
        if (top.IsBool())
            top = Value::Bool(!top.AsBool());
        else if (top.IsInteger())
            top = Value::Bool(top.AsInteger() == 0);
        else
            UnarySlow(OpCode::Not, top);
        ++ip;
        VN_DISPATCH;
    }
    fused_Single_Negate: {
        VN_NEEDS(1);
        Value& top = sp[-1];
        if (top.IsInteger())
            top = Value::Integer(integer_ops::Negate(top.AsInteger()));
        else
            UnarySlow(OpCode::Negate, top);
        ++ip;
        VN_DISPATCH;
    }
    fused_Single_BitNot: {
        VN_NEEDS(1);
        Value& top = sp[-1];
        if (top.IsInteger())
            top = Value::Integer(~top.AsInteger());
        else
            UnarySlow(OpCode::BitNot, top);
        ++ip;
        VN_DISPATCH;
    }
    fused_Single_Halt:
        VN_VM_ASSERT(VN_HEIGHT <= 1);
        if (sp != stack) result.result = std::move(sp[-1]);
        return result;
    fused_Control_Enter:
        next = ip + 1;
        VN_CHARGE;
        ip = next;
        VN_DISPATCH;
    fused_Control_Trap:
        // Past the last instruction: a verified Program never gets here.
        VN_VM_ASSERT(!"the run went past the end of the execution form");
        FailRunWithString(result, base::StringId::ScriptFailedSafetyCheck);
        return result;
    }

handOff:
    // Fewer steps left than the next block holds: on in the raw instructions, one at a time, from
    // the block's first, so that the limit ends the run after exactly the allowed instructions.
    return RunInstructions(result, program, context, frame, {next->source, sp, budget});
stopped:
    FailRunWithString(result, base::StringId::ExecutionCancelled);
    return result;

#undef VN_HEIGHT
#undef VN_NEEDS
#undef VN_ROOM
#undef VN_LOCAL
#undef VN_CONSTANT
#undef VN_TARGET
#undef VN_DISPATCH
#undef VN_CHARGE
#undef VN_STOP_TEST
#undef VN_TRANSFER
#undef VN_OPERATION
#undef VN_CONDITION_JUMP
#undef VN_HANDLER_Single
#undef VN_HANDLER_LocalLocal
#undef VN_HANDLER_LocalConst
#undef VN_HANDLER_Local
#undef VN_HANDLER_Const
#undef VN_HANDLER_LocalLocalStore
#undef VN_HANDLER_LocalConstStore
#undef VN_HANDLER_Store
#undef VN_HANDLER_LocalLocalJump
#undef VN_HANDLER_LocalConstJump
#undef VN_HANDLER_LocalJump
#undef VN_HANDLER_ConstJump
#undef VN_HANDLER_Jump
#undef VN_HANDLER_Copy
#undef VN_HANDLER_Set
#undef VN_HANDLER_Test
#undef VN_HANDLER_Pair
#undef VN_HANDLER_Replace
#undef VN_SINGLE_BINARY
}

}  // namespace

ExecutionResult& ExecuteProgram(ExecutionResult& result, const Program& program, ExecutionContext& context) {
    const ExecutionForm* form = program.executionForm.get();
    if (form == nullptr || !form->Matches(program)) return ExecuteProgramReference(result, program, context);
    result.ok = true;
    result.error.clear();
    result.result = Value();
    return RunForm(result, program, *form, context);
}

}  // namespace vn::scripting
