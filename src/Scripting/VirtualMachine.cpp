/*
 * Runs a Program through its execution form, or through the reference interpreter when it has no
 * form that matches. RunForm owns the frame and alternates between RunFast, which works scalar
 * instructions until it meets one it cannot do, and GeneralStep, which executes that one
 * instruction in full and returns. The two pass a FormPosition back and forth, so the stack top
 * and the remaining budget carry over. Steps are paid for a block at a time, on entry; once the
 * budget cannot cover the next block, RunInstructions takes over the same frame and finishes the
 * run on the raw instructions.
 */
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
    // op must be a comparison, because the result is read with AsBool. The jump shapes of
    // GeneralStep are the callers; keeping this out of line leaves their handlers with the Integer
    // comparison and one call.
    return EvaluateBinary(op, left, right).AsBool();
}

// Conditions are mostly Bools (comparisons make them): those are tested without a call.
bool Truth(const Value& condition) noexcept { return condition.IsBool() ? condition.AsBool() : IsTruthy(condition); }

// SetIntegerResult for a destination known to hold no Text.
template <OpCode op>
void OverwriteIntegerResult(Value& destination, std::int64_t a, std::int64_t b) noexcept {
    // The operation is a template argument, so just one branch is instantiated: Less on 3 and 5
    // stores the Bool true, Add on them stores the Integer 8. Neither branch reports a failure,
    // which is why the fast handlers can go straight on to the next instruction. The caller has to
    // rule out a Text in destination first.
    if constexpr (IsConditionOperation(op))
        destination.OverwriteWithBool(IntegerCondition<op>(a, b));
    else
        destination.OverwriteWithInteger(IntegerArithmetic<op>(a, b));
}

// Where a run stands in the form between the fast loop and a general step.
struct FormPosition {
    // The instruction to execute next, except after HandOff and Stopped: HandOff leaves the
    // transfer that has already run here, and the place to go on from is RunFast's next.
    const FusedInstruction* ip = nullptr;
    // One past the top value: with two values on the stack it is the stack's start plus 2, and on
    // an empty stack it is the start itself. Slots from here up are not cleared by a pop and may
    // still hold old values, a Text among them.
    Value* sp = nullptr;
    // Steps left after the current block has been paid for in full. Leaving the fast loop in the
    // middle of a block therefore neither refunds nor charges anything.
    std::uint64_t budget = 0;
};

// What RunFast leaves behind differs by exit. GeneralStep: the instruction at position.ip has not
// run. HandOff: the transfer has run and popped its operands, but the block at next is not paid
// for. Stopped: the block at next is paid for but not started, and RunForm ends the run as
// cancelled.
enum class FastExit { GeneralStep, HandOff, Stopped };

// Operand access in both loops (each has locals, constants, ip and, in the checked mode, code).
#define VN_LOCAL(index) (VN_VM_ASSERT((index) < form.localCount), locals[index])
// As in VN_LOCAL, the comma operator keeps the check inside an expression whose value is still the
// element itself. That is what lets VN_LOCAL stand on the left of an assignment or bind to a
// Value& destination.
#define VN_CONSTANT(index) (VN_VM_ASSERT((index) < form.constantCount), constants[index])
// Distances count fused instructions from the jump itself, not from the one after it. The cast to
// a signed type is what makes jumps back work: a distance of -3 goes to ip - 3, and 1 would be the
// plain next instruction.
#define VN_TARGET(distance)                                                                \
    (VN_VM_ASSERT(ip + static_cast<std::int32_t>(distance) >= code &&                      \
                  ip + static_cast<std::int32_t>(distance) < code + form.code.size()),     \
     ip + static_cast<std::int32_t>(distance))

// The fast loop: the form's instructions on Integers, Bools and other scalars, with no call anywhere
// in it, so that the compiler keeps the instruction pointer, the stack top, the locals and the budget
// in registers. Anything else (a Text or Real operand, a Text to overwrite, a call, Halt) leaves it
// before the instruction has changed anything, for GeneralStep to execute. Also leaves when the
// budget is smaller than the block a transfer enters (next is that block) or a stop is seen.
VN_VM_THREADED_DISPATCH
FastExit RunFast(FormPosition& position, const FusedInstruction*& next, [[maybe_unused]] const Value* stack,
                 Value* locals, const Value* constants, [[maybe_unused]] const ExecutionForm& form,
                 const std::stop_token& stopToken) {
    // Position is copied into local variables and is stale while the loop runs. An exit has to
    // write ip, sp and budget back, as VN_GENERAL and both exits of VN_TRANSFER do; a new exit
    // that forgets this would resume the run at an old place.
    const FusedInstruction* ip = position.ip;
    Value* sp = position.sp;
    std::uint64_t budget = position.budget;
#ifdef VN_VM_CHECKED
    // Needed by the range check in VN_TARGET alone. Without VN_VM_CHECKED the name does not exist,
    // so the loop relies on VN_VM_ASSERT dropping its argument there.
    const FusedInstruction* const code = form.code.data();
#endif

    // The stack as the shapes use it: sp[-2] and sp[-1] below the top, sp[0] and sp[1] above.
#define VN_STACK_SOUND                                                                     \
    VN_VM_ASSERT(sp - stack >= 0 && sp - stack <= static_cast<std::ptrdiff_t>(kMaxStackDepth))
// Jumps to the handler of the instruction ip points at, without advancing ip; a handler has to
// move ip and sp first. As the macro is expanded in each handler, there is no shared dispatch
// point to return to.
#define VN_DISPATCH                                                                        \
    do {                                                                                   \
        VN_STACK_SOUND;                                                                    \
        goto* kFast[static_cast<std::uint32_t>(ip->op)];                                   \
    } while (false)
// Usable only before the handler has written a value or moved sp, since GeneralStep executes the
// same instruction again from its start. That is why the operand checks come first in the handlers
// below.
#define VN_GENERAL                                                           \
    do {                                                                     \
        position = {ip, sp, budget};                                         \
        return FastExit::GeneralStep;                                        \
    } while (false)
// Ends a block: pays for the one at next, then goes there. With a budget of 5 and a loop body
// costing 3, the first entry leaves 2, and the second finds 2 < 3 and hands off with those 2 steps
// unspent. The stop request is read only when next <= ip. That is enough to interrupt any loop,
// because a run that never jumps back keeps moving forward and soon reaches the end of the form.
#define VN_TRANSFER                                                          \
    do {                                                                     \
        if (budget < next->entryCost) [[unlikely]] {                         \
            position = {ip, sp, budget};                                     \
            return FastExit::HandOff;                                        \
        }                                                                    \
        budget -= next->entryCost;                                           \
        if (next <= ip && stopToken.stop_requested()) [[unlikely]] {         \
            position = {next, sp, budget};                                   \
            return FastExit::Stopped;                                        \
        }                                                                    \
        ip = next;                                                           \
        VN_DISPATCH;                                                         \
    } while (false)
    // Two Integers into a destination that holds no Text (nothing to free): inline.
#define VN_FAST_OPERATION(operation, leftValue, rightValue, destinationValue, after)                \
    {                                                                                               \
        const Value& left = leftValue;                                                              \
        const Value& right = rightValue;                                                            \
        Value& destination = destinationValue;                                                      \
        if (!left.IsInteger() || !right.IsInteger() || destination.IsText()) [[unlikely]] VN_GENERAL; \
        OverwriteIntegerResult<OpCode::operation>(destination, left.AsInteger(), right.AsInteger()); \
        after;                                                                                      \
        ++ip;                                                                                       \
        VN_DISPATCH;                                                                                \
    }
// Compares and branches without storing a Bool. For Less with operands 9 and 10 the run falls
// through to ip + 1; with 10 and 10 it goes to the target. Both ways pass through VN_TRANSFER, so
// the instruction after a conditional jump must start a block with its own entryCost, just like
// the target. truth is computed before sp moves, and popped is the number of operands that came
// from the stack.
#define VN_FAST_CONDITION(operation, leftValue, rightValue, popped, target)                         \
    {                                                                                               \
        const Value& left = leftValue;                                                              \
        const Value& right = rightValue;                                                            \
        if (!left.IsInteger() || !right.IsInteger()) [[unlikely]] VN_GENERAL;                       \
        const bool truth = IntegerCondition<OpCode::operation>(left.AsInteger(), right.AsInteger()); \
        sp -= (popped);                                                                             \
        next = truth ? ip + 1 : VN_TARGET(target);                                                  \
        VN_TRANSFER;                                                                                \
    }
    // A scalar into a destination that holds no Text: a plain copy of the two words.
#define VN_FAST_COPY(destinationValue, sourceValue, after)                                          \
    {                                                                                               \
        Value& destination = destinationValue;                                                      \
        const Value& source = sourceValue;                                                          \
        if (source.IsText() || destination.IsText()) [[unlikely]] VN_GENERAL;                       \
        destination.OverwriteScalar(source);                                                        \
        after;                                                                                      \
        ++ip;                                                                                       \
        VN_DISPATCH;                                                                                \
    }
    // A condition's truth when it is a Bool or an Integer.
#define VN_FAST_TEST(conditionValue, popped, target)                                                \
    {                                                                                               \
        const Value& condition = conditionValue;                                                    \
        bool truth;                                                                                 \
        if (condition.IsBool()) truth = condition.AsBool();                                         \
        else if (condition.IsInteger()) truth = condition.AsInteger() != 0;                         \
        else VN_GENERAL;                                                                            \
        sp -= (popped);                                                                             \
        next = truth ? ip + 1 : VN_TARGET(target);                                                  \
        VN_TRANSFER;                                                                                \
    }

// These macros turn a row of FusedOps.def into a table entry. A LocalLocal row with Add becomes
// the address of the label fast_LocalLocal_Add. Single rows take a second step through the
// VN_FAST_SINGLE_ names, so a new Single operation needs a definition there before the table
// compiles.
#define VN_FAST_Single(operation) VN_FAST_SINGLE_##operation
#define VN_FAST_LocalLocal(operation) &&fast_LocalLocal_##operation
#define VN_FAST_LocalConst(operation) &&fast_LocalConst_##operation
#define VN_FAST_Local(operation) &&fast_Local_##operation
#define VN_FAST_Const(operation) &&fast_Const_##operation
#define VN_FAST_LocalLocalStore(operation) &&fast_LocalLocalStore_##operation
#define VN_FAST_LocalConstStore(operation) &&fast_LocalConstStore_##operation
#define VN_FAST_Store(operation) &&fast_Store_##operation
#define VN_FAST_LocalLocalJump(operation) &&fast_LocalLocalJump_##operation
#define VN_FAST_LocalConstJump(operation) &&fast_LocalConstJump_##operation
#define VN_FAST_LocalJump(operation) &&fast_LocalJump_##operation
#define VN_FAST_ConstJump(operation) &&fast_ConstJump_##operation
#define VN_FAST_Jump(operation) &&fast_Jump_##operation
// Copy, Set and Test do not depend on the operation, so their rows share one label per shape.
#define VN_FAST_Copy(operation) &&fast_Copy
#define VN_FAST_Set(operation) &&fast_Set
#define VN_FAST_Test(operation) &&fast_Test
// Pair and Replace have no fast handler and leave the loop whatever values they carry.
#define VN_FAST_Pair(operation) &&general
#define VN_FAST_Replace(operation) &&general
    // The Single rows the fast loop works; the rest go to the general step.
#define VN_FAST_SINGLE_PushConst &&fast_Single_PushConst
#define VN_FAST_SINGLE_LoadLocal &&fast_Single_LoadLocal
#define VN_FAST_SINGLE_StoreLocal &&fast_Single_StoreLocal
#define VN_FAST_SINGLE_CallBuiltin &&general
#define VN_FAST_SINGLE_CallPlugin &&general
#define VN_FAST_SINGLE_Jump &&fast_Single_Jump
#define VN_FAST_SINGLE_JumpIfFalse &&fast_Single_JumpIfFalse
#define VN_FAST_SINGLE_Pop &&fast_Single_Pop
#define VN_FAST_SINGLE_Add &&fast_Single_Add
#define VN_FAST_SINGLE_Sub &&fast_Single_Sub
#define VN_FAST_SINGLE_Mul &&fast_Single_Mul
#define VN_FAST_SINGLE_Div &&fast_Single_Div
#define VN_FAST_SINGLE_Equal &&fast_Single_Equal
#define VN_FAST_SINGLE_NotEqual &&fast_Single_NotEqual
#define VN_FAST_SINGLE_Less &&fast_Single_Less
#define VN_FAST_SINGLE_LessEqual &&fast_Single_LessEqual
#define VN_FAST_SINGLE_Greater &&fast_Single_Greater
#define VN_FAST_SINGLE_GreaterEqual &&fast_Single_GreaterEqual
// And, Or and the unary operations go to GeneralStep even for Integers, so a loop full of them
// keeps switching between the two functions.
#define VN_FAST_SINGLE_And &&general
#define VN_FAST_SINGLE_Or &&general
#define VN_FAST_SINGLE_BitAnd &&fast_Single_BitAnd
#define VN_FAST_SINGLE_BitOr &&fast_Single_BitOr
#define VN_FAST_SINGLE_BitXor &&fast_Single_BitXor
#define VN_FAST_SINGLE_ShiftLeft &&fast_Single_ShiftLeft
#define VN_FAST_SINGLE_ShiftRight &&fast_Single_ShiftRight
#define VN_FAST_SINGLE_Not &&general
#define VN_FAST_SINGLE_Negate &&general
#define VN_FAST_SINGLE_BitNot &&general
#define VN_FAST_SINGLE_Halt &&general
    // Indexed by the numeric value of ip->op, so the rows of FusedOps.def have to stand in the
    // same order as those values. The entries are label addresses, a GNU extension, and are valid
    // only inside this function.
    static const void* const kFast[] = {
#define VN_FUSED(shape, operation) VN_FAST_##shape(operation),
#define VN_FUSED_CONTROL(name) &&fast_Control_##name,
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL
    };
    // Catches a row too many or too few, but not two rows that have changed places.
    static_assert(std::size(kFast) == kFusedOpCount);

    // One handler per shape and operation that the table above names.
#define VN_FUSED(shape, operation) VN_FAST_HANDLER_##shape(operation)
// Expands to nothing, because the Control handlers are written by hand further down. The same goes
// for the empty shapes here: Single, Copy, Set and Test have handwritten labels, and Pair and
// Replace use general.
#define VN_FUSED_CONTROL(name)
#define VN_FAST_HANDLER_Single(operation)
#define VN_FAST_HANDLER_Pair(operation)
#define VN_FAST_HANDLER_Replace(operation)
#define VN_FAST_HANDLER_Copy(operation)
#define VN_FAST_HANDLER_Set(operation)
#define VN_FAST_HANDLER_Test(operation)
// Pushes the result into the slot above the top. That slot may still hold a Text from an earlier
// pop, which is why the shared operation body checks the destination as well as the operands. sp
// moves only after the write.
#define VN_FAST_HANDLER_LocalLocal(operation) \
    fast_LocalLocal_##operation: VN_FAST_OPERATION(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), *sp, ++sp)
#define VN_FAST_HANDLER_LocalConst(operation) \
    fast_LocalConst_##operation: VN_FAST_OPERATION(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), *sp, ++sp)
// The left operand is the top of the stack and the result replaces it, so the height stays the
// same: Sub with 7 on top and 2 in the local leaves 5 in that slot.
#define VN_FAST_HANDLER_Local(operation) \
    fast_Local_##operation: VN_FAST_OPERATION(operation, sp[-1], VN_LOCAL(ip->a), sp[-1], (void)0)
#define VN_FAST_HANDLER_Const(operation) \
    fast_Const_##operation: VN_FAST_OPERATION(operation, sp[-1], VN_CONSTANT(ip->a), sp[-1], (void)0)
#define VN_FAST_HANDLER_LocalLocalStore(operation) \
    fast_LocalLocalStore_##operation:              \
    VN_FAST_OPERATION(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), VN_LOCAL(ip->c), (void)0)
// The destination may be the same local as the operand. Both Integers are read as arguments before
// the result is written, so adding the constant 1 to a local that holds 4, with a and c equal,
// leaves 5 in it.
#define VN_FAST_HANDLER_LocalConstStore(operation) \
    fast_LocalConstStore_##operation:              \
    VN_FAST_OPERATION(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), VN_LOCAL(ip->c), (void)0)
// The value below the top is the left operand and the top is the right one; the order matters for
// Sub, Div, the shifts and the ordered comparisons. Both are popped and the result goes straight
// to the local.
#define VN_FAST_HANDLER_Store(operation) \
    fast_Store_##operation: VN_FAST_OPERATION(operation, sp[-2], sp[-1], VN_LOCAL(ip->a), sp -= 2)
#define VN_FAST_HANDLER_LocalLocalJump(operation) \
    fast_LocalLocalJump_##operation: VN_FAST_CONDITION(operation, VN_LOCAL(ip->a), VN_LOCAL(ip->b), 0, ip->c)
#define VN_FAST_HANDLER_LocalConstJump(operation) \
    fast_LocalConstJump_##operation: VN_FAST_CONDITION(operation, VN_LOCAL(ip->a), VN_CONSTANT(ip->b), 0, ip->c)
// The jump distance lies in the first field the operands leave free: c when two operands are
// named, b when one is, a when both come from the stack. Whatever builds the form has to follow
// the same layout, and GeneralStep reads it the same way.
#define VN_FAST_HANDLER_LocalJump(operation) \
    fast_LocalJump_##operation: VN_FAST_CONDITION(operation, sp[-1], VN_LOCAL(ip->a), 1, ip->b)
#define VN_FAST_HANDLER_ConstJump(operation) \
    fast_ConstJump_##operation: VN_FAST_CONDITION(operation, sp[-1], VN_CONSTANT(ip->a), 1, ip->b)
#define VN_FAST_HANDLER_Jump(operation) \
    fast_Jump_##operation: VN_FAST_CONDITION(operation, sp[-2], sp[-1], 2, ip->a)

    // Starts at position.ip, which is either the first instruction of the run or the one after the
    // last general step. The block it belongs to has been paid for by then, so nothing is charged
    // here.
    VN_DISPATCH;
    {
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL

    // In Copy and Set, a names the source and b the destination. A Text on either side leaves the
    // loop: one in the source would need a real copy, and one in the destination would have to be
    // freed.
    fast_Copy: VN_FAST_COPY(VN_LOCAL(ip->b), VN_LOCAL(ip->a), (void)0)
    fast_Set: VN_FAST_COPY(VN_LOCAL(ip->b), VN_CONSTANT(ip->a), (void)0)
    fast_Test: VN_FAST_TEST(VN_LOCAL(ip->a), 0, ip->b)
    fast_Single_PushConst: VN_FAST_COPY(*sp, VN_CONSTANT(ip->a), ++sp)
    fast_Single_LoadLocal: VN_FAST_COPY(*sp, VN_LOCAL(ip->a), ++sp)
    fast_Single_StoreLocal: VN_FAST_COPY(VN_LOCAL(ip->a), sp[-1], --sp)
    fast_Single_Pop:
        // Only the stack top moves; the value stays in its slot. If it is a Text, the next push
        // into that slot sees it and leaves for GeneralStep, whose ordinary assignment replaces it
        // properly.
        --sp;
        ++ip;
        VN_DISPATCH;
    fast_Single_Jump:
        // An unconditional jump still goes through VN_TRANSFER: this is where a loop's next round
        // is paid for and a stop request noticed.
        next = VN_TARGET(ip->a);
        VN_TRANSFER;
    fast_Single_JumpIfFalse: VN_FAST_TEST(sp[-1], 1, ip->a)
#define VN_FAST_BINARY(operation) \
    fast_Single_##operation: VN_FAST_OPERATION(operation, sp[-2], sp[-1], sp[-2], --sp)
    VN_FAST_BINARY(Add)
    VN_FAST_BINARY(Sub)
    VN_FAST_BINARY(Mul)
    VN_FAST_BINARY(Div)
    VN_FAST_BINARY(Equal)
    VN_FAST_BINARY(NotEqual)
    VN_FAST_BINARY(Less)
    VN_FAST_BINARY(LessEqual)
    VN_FAST_BINARY(Greater)
    VN_FAST_BINARY(GreaterEqual)
    VN_FAST_BINARY(BitAnd)
    VN_FAST_BINARY(BitOr)
    VN_FAST_BINARY(BitXor)
    VN_FAST_BINARY(ShiftLeft)
    VN_FAST_BINARY(ShiftRight)
    fast_Control_Enter:
        // Moves into the block that starts right after this instruction without a jump. It exists
        // to charge that block, which would otherwise run unpaid when control falls into it.
        next = ip + 1;
        VN_TRANSFER;
    // Trap takes the general exit, so that the failure is reported in one place, in GeneralStep.
    fast_Control_Trap:
    general:
        VN_GENERAL;
    }

#undef VN_DISPATCH
#undef VN_STACK_SOUND
#undef VN_GENERAL
#undef VN_TRANSFER
#undef VN_FAST_OPERATION
#undef VN_FAST_CONDITION
#undef VN_FAST_COPY
#undef VN_FAST_TEST
#undef VN_FAST_BINARY
}

// Executes the one instruction at position.ip in full (calls, every type pair, the step limit's
// hand-over to the raw loop) and moves position on. Returns false when the run has ended.
VN_VM_THREADED_DISPATCH
bool GeneralStep(ExecutionResult& result, const Program& program, const ExecutionForm& form, ExecutionContext& context,
                 MachineFrame& frame, FormPosition& position) {
    // On true, position holds the next instruction, already paid for. On false the run is over,
    // normally or not: result holds the outcome and position is left as it was, so the caller must
    // not go on from it.
    Value* const stack = frame.stack.data();
    Value* sp = position.sp;  // one past the top value: the height is sp - stack
    Value* const locals = frame.locals.data();
    const Value* const constants = program.constants.data();
    [[maybe_unused]] const FusedInstruction* const code = form.code.data();
    const FusedInstruction* ip = position.ip;
    const FusedInstruction* next = ip;  // the instruction a transfer goes to
    std::uint64_t budget = position.budget;
    const std::stop_token& stopToken = context.stopToken;

// Computed from sp at the point of use, so it must be expanded before sp is moved for the current
// instruction. The calls pass it on as the number of values on the stack, arguments included.
#define VN_HEIGHT static_cast<std::uint32_t>(sp - stack)
#define VN_NEEDS(n) VN_VM_ASSERT(VN_HEIGHT >= (n))
#define VN_ROOM(n) VN_VM_ASSERT(VN_HEIGHT + (n) <= kMaxStackDepth)

    static const void* const kHandlers[] = {
#define VN_FUSED(shape, operation) &&fused_##shape##_##operation,
#define VN_FUSED_CONTROL(name) &&fused_Control_##name,
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL
    };
    // Unlike the fast table, this one names a separate label for each row, so a row added to
    // FusedOps.def without a handler here does not compile.
    static_assert(std::size(kHandlers) == kFusedOpCount);

    // One instruction done: back to the fast loop.
#define VN_DISPATCH                                                          \
    do {                                                                     \
        position = {ip, sp, budget};                                         \
        return true;                                                         \
    } while (false)
    // Charges the block that next starts; a budget too small for it goes on in the raw loop.
#define VN_CHARGE                                                            \
    do {                                                                     \
        VN_VM_ASSERT(next->entryCost != 0);                                  \
        if (budget < next->entryCost) [[unlikely]] goto handOff;             \
        budget -= next->entryCost;                                           \
    } while (false)
// Leaves through the stopped label, which ends the run as cancelled without writing position back.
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
            return false;                                                                            \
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
// sp is raised only after the operation has succeeded; when BinarySlow fails, the step returns
// before that. *sp may hold an old Text here, so the Integer path uses SetIntegerResult and not
// the Overwrite variant, which requires a destination without one.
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
// The left operand is also the destination, so the operation has to have read it before writing
// the result. The right operand is a local and stays as it is.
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
// The result goes straight into the local, with no stack slot involved, so sp and the height are
// unchanged even when the slow path runs.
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
            return false;                                                              \
        else                                                                            \
            VN_LOCAL(ip->a) = std::move(sp[-2]);                                        \
        sp -= 2;                                                                        \
        ++ip;                                                                           \
        VN_DISPATCH;
// The four fused operand sources differ only in how many values they pop: none here, one when the
// left operand is on the stack, two when both are. The truth value is taken first, since the
// operands are references into the stack.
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
// An ordinary assignment, so it covers the cases that the fast loop refuses: a Text as the source
// and a Text being replaced.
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
// Accepts a value of any type through Truth. The fast loop decides Bools and Integers itself, so
// its rule that a nonzero Integer is true has to agree with IsTruthy.
#define VN_HANDLER_Test(operation)                                                      \
    fused_Test_##operation:                                                             \
        next = Truth(VN_LOCAL(ip->a)) ? ip + 1 : VN_TARGET(ip->b);                      \
        VN_TRANSFER;
// Pushes a first and b second, so b ends on top. The height grows by 2, from 3 to 5 for instance,
// hence the check for two free slots before either is written.
#define VN_HANDLER_Pair(operation)                                                      \
    fused_Pair_##operation:                                                             \
        VN_ROOM(2);                                                                     \
        sp[0] = VN_CONSTANT(ip->a);                                                     \
        sp[1] = VN_CONSTANT(ip->b);                                                     \
        sp += 2;                                                                        \
        ++ip;                                                                           \
        VN_DISPATCH;
// Overwrites the top value with a constant and leaves the height alone, so it needs a value on the
// stack but no free slot.
#define VN_HANDLER_Replace(operation)                                                   \
    fused_Replace_##operation:                                                          \
        VN_NEEDS(1);                                                                    \
        sp[-1] = VN_CONSTANT(ip->a);                                                    \
        ++ip;                                                                           \
        VN_DISPATCH;
// The result takes the left operand's slot and the right one is dropped: 7 and 2 with Sub become a
// single 5, and the height falls from 2 to 1. On failure sp is left alone, as the run ends there.
#define VN_SINGLE_BINARY(operation)                                                     \
    fused_Single_##operation:                                                           \
        VN_NEEDS(2);                                                                    \
        VN_OPERATION(operation, sp[-2], sp[-1], sp[-2])                                 \
        --sp;                                                                           \
        ++ip;                                                                           \
        VN_DISPATCH;

    // Checked before ip->op is read, since a position outside the form would pick a handler from
    // unrelated memory.
    VN_VM_ASSERT(ip >= code && ip < code + form.code.size());
    goto* kHandlers[static_cast<std::uint32_t>(ip->op)];
    {
#define VN_FUSED(shape, operation) VN_HANDLER_##shape(operation)
#define VN_FUSED_CONTROL(name)
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL

    fused_Single_PushConst:
        // Room is checked before the write, because sp is already the slot to be written. The
        // assignment copies the constant, which must stay usable for later rounds of a loop.
        VN_ROOM(1);
        *sp++ = VN_CONSTANT(ip->a);
        ++ip;
        VN_DISPATCH;
    fused_Single_LoadLocal:
        // Copied and not moved, as the local keeps its value and may be loaded again.
        VN_ROOM(1);
        *sp++ = VN_LOCAL(ip->a);
        ++ip;
        VN_DISPATCH;
    fused_Single_StoreLocal:
        VN_NEEDS(1);
        // Moved, because the slot is popped by the same step and its value is not needed any more;
        // a Text need not be copied.
        VN_LOCAL(ip->a) = std::move(*--sp);
        ++ip;
        VN_DISPATCH;
    fused_Single_Pop:
        VN_NEEDS(1);
        // As in the fast loop, the dropped value is not destroyed here but stays until the slot is
        // written again or the frame goes away.
        --sp;
        ++ip;
        VN_DISPATCH;
    // A call is the last instruction of its block: no call starts after a stop request is seen, and
    // the block after it is entered with the stop request tested, as every instruction once was.
#define VN_SINGLE_CALL(call)                                                            \
    VN_NEEDS(CallArgumentCount(ip->a));                                                 \
    VN_STOP_TEST;                                                                       \
    if (!(call)) return false;                                                          \
    sp = sp - CallArgumentCount(ip->a) + 1;                                             \
    next = ip + 1;                                                                      \
    VN_CHARGE;                                                                          \
    VN_STOP_TEST;                                                                       \
    ip = next;                                                                          \
    VN_DISPATCH;
    // The operand carries the argument count. The arguments are replaced by one value in the slot
    // of the first: with 5 values on the stack and 2 arguments, the height becomes 5 - 2 + 1 = 4.
    // With no arguments it grows by one. The stop test after the call catches a request that
    // arrived while the call was running; a call that reports failure ends the step before sp is
    // touched.
    fused_Single_CallBuiltin:
        VN_SINGLE_CALL(CallBuiltin(result, program, context, stack, VN_HEIGHT, ip->source, ip->a))
    fused_Single_CallPlugin:
        // Follows the same sequence as a builtin call, but does not pass the raw instruction's
        // position, ip->source.
        VN_SINGLE_CALL(CallPlugin(result, program, context, stack, VN_HEIGHT, ip->a))
    fused_Single_Jump:
        next = VN_TARGET(ip->a);
        VN_TRANSFER;
    fused_Single_JumpIfFalse:
        VN_NEEDS(1);
        // The condition is popped first and then read through *sp. That works because lowering sp
        // does not clear the slot.
        --sp;
        next = Truth(*sp) ? ip + 1 : VN_TARGET(ip->a);
        VN_TRANSFER;
    // The operations with a fast handler come here when an operand is not an Integer or the
    // destination holds a Text. And and Or take both operands from the stack like the rest, so
    // both have been evaluated by this point and nothing is skipped.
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
#define VN_SINGLE_UNARY(operation)                                                      \
    fused_Single_##operation:                                                           \
        VN_NEEDS(1);                                                                    \
        UnaryInPlace<OpCode::operation>(sp[-1]);                                        \
        ++ip;                                                                           \
        VN_DISPATCH;
    VN_SINGLE_UNARY(Not)
    VN_SINGLE_UNARY(Negate)
    VN_SINGLE_UNARY(BitNot)
    fused_Single_Halt:
        // A run ends with at most one value. If there is one, it is moved out, as the frame is
        // about to go away; if the stack is empty, result.result keeps the empty Value that
        // ExecuteProgram put there. The false returned here is the normal end of a run, not a
        // failure.
        VN_VM_ASSERT(VN_HEIGHT <= 1);
        if (sp != stack) result.result = std::move(sp[-1]);
        return false;
    fused_Control_Enter:
        // Goes forward only, so the block is charged but the stop request is not tested.
        next = ip + 1;
        VN_CHARGE;
        ip = next;
        VN_DISPATCH;
    fused_Control_Trap:
        // Past the last instruction: a verified Program never gets here.
        VN_VM_ASSERT(!"the run went past the end of the execution form");
        // When the assert is not compiled in, this line ends the run as failed, so that no
        // instruction is read past the end of the form.
        FailRunWithString(result, base::StringId::ScriptFailedSafetyCheck);
        return false;
    }

// Reached from VN_CHARGE before anything was subtracted, so the raw loop receives the whole
// remaining budget. next->source gives the raw instruction that the block starts with, and sp
// already reflects the instruction just executed. RunInstructions completes the run and fills
// result, hence the false.
handOff:
    RunInstructions(result, program, context, frame, {next->source, sp, budget});
    return false;
// Values still on the stack are left for the frame to clean up; only the cancellation is reported.
stopped:
    FailRunWithString(result, base::StringId::ExecutionCancelled);
    return false;

#undef VN_HEIGHT
#undef VN_NEEDS
#undef VN_ROOM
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
#undef VN_SINGLE_UNARY
#undef VN_SINGLE_CALL
}

#undef VN_LOCAL
#undef VN_CONSTANT
#undef VN_TARGET

// The fast loop until it meets what only the general step does, that one instruction in the general
// step, and so on to the run's end.
ExecutionResult& RunForm(ExecutionResult& result, const Program& program, const ExecutionForm& form,
                         ExecutionContext& context) {
    // Holds the stack and the locals for the whole run. FormPosition keeps pointers into this
    // stack, and RunInstructions gets the same frame on a hand-over, so it has to outlive both
    // loops.
    MachineFrame frame(program);
    // Starts at the entry block and is later set by RunFast. It is meaningful after HandOff; after
    // GeneralStep it may still name an earlier block, as that function keeps a next of its own.
    const FusedInstruction* next = form.code.data();
    FormPosition position{next, frame.stack.data(), StepBudget(context)};
    // The run starts by entering the first block, like any other.
    if (position.budget < next->entryCost) {
        // Nothing has been charged yet, so the raw loop gets the full budget and applies the limit
        // itself. With a limit of 2 and a first block of 4, the form is not used at all.
        RunInstructions(result, program, context, frame, {next->source, position.sp, position.budget});
        return result;
    }
    // RunFast assumes that the block it starts in is paid for, so the first one has to be charged
    // here, outside VN_TRANSFER.
    position.budget -= next->entryCost;
    for (;;) {
        // Tested before the first instruction and again after each general step. A stop requested
        // before the run starts therefore cancels it without executing anything.
        if (context.stopToken.stop_requested()) break;
        switch (RunFast(position, next, frame.stack.data(), frame.locals.data(), program.constants.data(), form,
                        context.stopToken)) {
            case FastExit::GeneralStep:
                // False covers a normal Halt, a failure, a cancellation and a finished hand-over
                // alike. In each case result is complete and must not be changed here.
                if (!GeneralStep(result, program, form, context, frame, position)) return result;
                continue;
            case FastExit::HandOff:
                // Fewer steps left than the next block holds: on in the raw instructions, one at a
                // time, from the block's first, so that the limit ends the run after exactly the
                // allowed instructions.
                RunInstructions(result, program, context, frame, {next->source, position.sp, position.budget});
                return result;
            case FastExit::Stopped: break;
        }
        // Reached only from Stopped: the break inside the switch leaves just the switch, and this
        // one leaves the loop. GeneralStep continues and HandOff returns before getting here.
        break;
    }
    // Both ways out of the loop, the test at its top and the Stopped exit, mean a stop request, so
    // they share this report.
    FailRunWithString(result, base::StringId::ExecutionCancelled);
    return result;
}

}  // namespace

ExecutionResult& ExecuteProgram(ExecutionResult& result, const Program& program, ExecutionContext& context) {
    // A plain pointer; the Program keeps ownership and has to stay alive and unchanged during the
    // run.
    const ExecutionForm* form = program.executionForm.get();
    // The form is used only if it matches this Program, because its instructions index the
    // Program's constants and refer to raw instructions by position. A stale form would read the
    // wrong ones.
    if (form == nullptr || !form->Matches(program)) return ExecuteProgramReference(result, program, context);
    // Success is assumed up front, since Halt only moves a value into result and does not set ok.
    // Clearing error and result matters when the caller reuses the object: a Halt on an empty
    // stack writes nothing, and the value of the previous run would otherwise show through.
    result.ok = true;
    result.error.clear();
    result.result = Value();
    return RunForm(result, program, *form, context);
}

}  // namespace vn::scripting
