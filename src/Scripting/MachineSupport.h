#pragma once
// What the machine's two loops share: the run's frame (value stack and locals), the checked mode's
// assertion, the slow paths of calls and operators, and the endings of a run. The loops themselves
// are ExecuteProgram's (the derived execution form) and RunInstructions' (the raw instructions, one
// at a time); a run may start in the first and finish in the second.
//
// Internal to the machine. Thread: the run's own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/Strings/StringId.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ExecutionResult.h"
#include "Scripting/Operators.h"
#include "Scripting/Program.h"

#ifdef VN_VM_CHECKED
#define VN_VM_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::vn::scripting::VmCheckFailed(#condition, __FILE__, __LINE__))
#else
#define VN_VM_ASSERT(condition) static_cast<void>(0)
#endif

// GCC would otherwise fold the handlers' copies of the dispatch back into one shared jump (cross-jumping
// and global common subexpressions), undoing the threaded dispatch of both loops. Clang has no such
// option and keeps the copies.
#if defined(__clang__)
#define VN_VM_THREADED_DISPATCH
#else
#define VN_VM_THREADED_DISPATCH [[gnu::optimize("no-gcse", "no-crossjumping")]]
#endif

namespace vn::scripting {

#ifdef VN_VM_CHECKED
// A breach means a program reached the machine without passing the verifier, or the verifier (or the
// derived form) let a fault through: either way nothing must run on.
[[noreturn, gnu::noinline, gnu::cold]] void VmCheckFailed(const char* condition, const char* file, int line);
#endif

// The run state that outlives a switch from one loop to the other: 256 stack slots in the call's
// frame and one Value per local (every local starts as Integer 0).
struct MachineFrame {
    explicit MachineFrame(const Program& program) : locals(program.localNames.size()) {}
    std::array<Value, kMaxStackDepth> stack;
    std::vector<Value> locals;
};

// Where a run stands when one loop hands it to the other: the next raw instruction, the stack top
// (one past the top value) and the instructions the step limit still allows. A budget of UINT64_MAX
// stands for no limit.
struct MachinePosition {
    std::uint32_t pc = 0;
    Value* sp = nullptr;
    std::uint64_t budget = UINT64_MAX;
};

// The step limit as a countdown: at most stepLimit instructions run; no limit (0) gets a budget that
// no run can spend (2^64 instructions).
inline std::uint64_t StepBudget(const ExecutionContext& context) noexcept {
    return context.stepLimit != 0 ? context.stepLimit : UINT64_MAX;
}

// Runs the raw instructions from position on, checking the step limit and the stop request before
// each one: the machine as it was before the derived form, kept as the reference the derived form
// is tested against and as the way to finish a run whose step budget is too small for a whole block.
ExecutionResult& RunInstructions(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                 MachineFrame& frame, MachinePosition position);

// Run endings: ok false, the text, result Integer 0.
[[gnu::cold]] void FailRunWithString(ExecutionResult& result, base::StringId id);
// The step limit ended the run (string 541; the context's flag is set too).
[[gnu::cold]] void FailStepLimit(ExecutionResult& result, ExecutionContext& context);

// A builtin call with n arguments on top of the stack (height values in all), made by the raw
// instruction at pc. Returns false when the run ends; otherwise the result stands where the first
// argument stood (the height becomes height - n + 1).
[[gnu::noinline]] bool CallBuiltin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                   Value* stack, std::uint32_t height, std::uint32_t pc, std::uint32_t operand);
// The same for a plugin builtin.
[[gnu::noinline]] bool CallPlugin(ExecutionResult& result, const Program& program, ExecutionContext& context,
                                  Value* stack, std::uint32_t height, std::uint32_t operand);

// A two-operand operation on anything but two Integers, into destination, which may be the left
// operand itself (the stack slot of a pushed copy or the local of "s = s + x"): a Text joined onto a
// destination that holds the left Text grows it in place. Returns false when the run ends (a join
// beyond the longest Text).
[[gnu::noinline]] bool BinarySlow(ExecutionResult& result, OpCode op, const Value& left, const Value& right,
                                  Value& destination);
// Not, Negate or BitNot on anything the loops do not work inline.
[[gnu::noinline]] void UnarySlow(OpCode op, Value& top);

// Not, Negate or BitNot on the top value in place: Bools and Integers inline, the rest out of line.
template <OpCode op>
inline void UnaryInPlace(Value& top) {
    if constexpr (op == OpCode::Not) {
        if (top.IsBool())
            top = Value::Bool(!top.AsBool());
        else if (top.IsInteger())
            top = Value::Bool(top.AsInteger() == 0);
        else
            UnarySlow(op, top);
    } else if (top.IsInteger()) {
        static_assert(op == OpCode::Negate || op == OpCode::BitNot);
        top = Value::Integer(op == OpCode::Negate ? integer_ops::Negate(top.AsInteger()) : ~top.AsInteger());
    } else {
        UnarySlow(op, top);
    }
}

}  // namespace vn::scripting
