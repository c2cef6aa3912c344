#pragma once
// The derived execution form of a verified Program: what ExecuteProgram runs instead of the raw
// instructions. Made once by VerifyProgram when a Program passes and kept with it; the raw
// instructions, the line table and everything a caller can observe stay as they are.
//
// Two changes make it faster than the raw instructions while doing exactly what they do:
//  - Fused instructions: a common run of raw instructions (load, load, compare, jump; load, load,
//    add, store; ...) is one instruction that reads locals and constants in place, with the Integer
//    case inline and every other type pair through the general operator code (FusedOps.def).
//  - Checks per block: the code is cut into straight-line blocks, each ending at a jump, a builtin or
//    plugin call or Halt, and starting at every jump target. The instruction that enters a block
//    charges the whole block to the step count at once. When the remaining budget is smaller than
//    the block, the run goes on in the raw instructions, one at a time, from the block's first, so a
//    step limit ends a run after exactly as many instructions as before, with the same text and flag.
//    The stop request is tested when a run starts, before and after every call and at every backward
//    jump: no call starts after a stop is seen, an endless loop ends within microseconds, and since
//    only a call can request a stop from within the run, a run stops at the same instruction as it
//    did when the request was tested before every instruction.
// The machine runs the form in a loop without calls for the Integer and scalar work and leaves it,
// one instruction at a time, for everything else (VirtualMachine.cpp).
//
// Thread: made by the verifying thread, then only read (a Program and its copies may share it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Program.h"

namespace vn::scripting {

enum class FusedShape : std::uint8_t {
    Single, LocalLocal, LocalConst, Local, Const, LocalLocalStore, LocalConstStore, Store, LocalLocalJump,
    LocalConstJump, LocalJump, ConstJump, Jump, Copy, Set, Test, Pair, Replace, Control
};

enum class FusedOp : std::uint32_t {
#define VN_FUSED(shape, operation) shape##_##operation,
#define VN_FUSED_CONTROL(name) Control_##name,
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL
};

struct FusedOpInfo {
    std::string_view name;  // "LocalConstJump_Less"
    FusedShape shape;
    OpCode operation;       // the row's operation; Halt for the control rows
};

inline constexpr FusedOpInfo kFusedOpInfo[] = {
#define VN_FUSED(shape, operation) {#shape "_" #operation, FusedShape::shape, OpCode::operation},
#define VN_FUSED_CONTROL(name) {"Control_" #name, FusedShape::Control, OpCode::Halt},
#include "Scripting/FusedOps.def"
#undef VN_FUSED
#undef VN_FUSED_CONTROL
};
inline constexpr std::size_t kFusedOpCount = std::size(kFusedOpInfo);

struct FusedInstruction {
    FusedOp op = FusedOp::Control_Trap;
    // At the first instruction of a block: the number of raw instructions in the block, charged to
    // the step count by whichever instruction enters it. 0 elsewhere.
    std::uint32_t entryCost = 0;
    // The first raw instruction this one stands for: where the run goes on in the raw instructions,
    // and the call's index for the context and the macro-playback hook.
    std::uint32_t source = 0;
    // The operands of the raw instructions that take one, in order; a jump target is the distance
    // (32-bit two's complement) from this instruction to the target block's first in the form.
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
};

struct ExecutionForm {
    std::vector<FusedInstruction> code;  // starts at 0; ends with Control_Trap
    // The sizes of the Program's tables when the form was made: a Program whose tables have other
    // sizes since is run from its raw instructions instead.
    std::size_t instructionCount = 0;
    std::size_t constantCount = 0;
    std::size_t localCount = 0;
    std::size_t pluginCallCount = 0;

    bool Matches(const Program& program) const noexcept {
        return program.instructions.size() == instructionCount && program.constants.size() == constantCount &&
               program.localNames.size() == localCount && program.pluginCalls.size() == pluginCallCount;
    }
};

// The form of a Program that passed VerifyProgram (called by it; the code is not checked again).
// Instructions that no path reaches are left out.
std::shared_ptr<const ExecutionForm> BuildExecutionForm(const Program& program);

// "LocalConstJump_Less 0 1 -> 6; ..." one entry per instruction, for tests and diagnosis.
std::string DescribeExecutionForm(const ExecutionForm& form);

}  // namespace vn::scripting
