#pragma once
// A compiled script: fixed-size instructions for a stack machine, with the constants, local names and
// plugin-call references that the instructions address by index. Both compilers fill one, the
// verifier proves it safe, the virtual machine runs it.
//
// Thread: one at a time. Created empty by its owner, written only by one compiler, then only read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Scripting/PluginBuiltinRef.h"
#include "Scripting/Value.h"

namespace vn::scripting {

enum class OpCode : std::uint8_t {
#define VN_OPCODE(name, operand, stack) name,
#include "Scripting/OpCodes.def"
#undef VN_OPCODE
};

inline constexpr std::size_t kOpCodeCount = 0
#define VN_OPCODE(name, operand, stack) +1
#include "Scripting/OpCodes.def"
#undef VN_OPCODE
    ;
static_assert(kOpCodeCount == 29, "the machine has 29 opcodes, 0 to 28");
static_assert(static_cast<std::size_t>(OpCode::Halt) == kOpCodeCount - 1);

// What an instruction's 32-bit operand means.
enum class OperandKind : std::uint8_t { None, ConstantIndex, LocalIndex, JumpTarget, BuiltinCall, PluginCall };

// The six stack-effect classes the compilers track while emitting and the verifier checks.
enum class StackClass : std::uint8_t { PushOne, Call, NoEffect, TwoOperand, Unary, PopOne };

struct OpInfo {
    std::string_view name;
    OperandKind operand;
    StackClass stack;
};

inline constexpr std::array<OpInfo, kOpCodeCount> kOpInfo = {{
#define VN_OPCODE(name, operand, stack) {#name, OperandKind::operand, StackClass::stack},
#include "Scripting/OpCodes.def"
#undef VN_OPCODE
}};

// A byte that names one of the 29 opcodes. Anything else is no instruction at all.
constexpr bool IsKnownOpCode(std::uint8_t code) noexcept { return code < kOpCodeCount; }
// The opcode's name, or "?" for a byte beyond the table.
constexpr std::string_view OpCodeName(std::uint8_t code) noexcept {
    return IsKnownOpCode(code) ? kOpInfo[code].name : std::string_view("?");
}

struct Instruction {
    std::uint8_t opcode = static_cast<std::uint8_t>(OpCode::Halt);  // raw: a hand-built program may hold any byte
    std::uint32_t operand = 0;                                       // 0 where the opcode takes none

    constexpr Instruction() noexcept = default;
    constexpr Instruction(OpCode op, std::uint32_t operandValue = 0) noexcept
        : opcode(static_cast<std::uint8_t>(op)), operand(operandValue) {}
    // Any byte, known or not: for tests and tools that assemble programs by hand.
    static constexpr Instruction Raw(std::uint8_t code, std::uint32_t operandValue) noexcept {
        Instruction instruction;
        instruction.opcode = code;
        instruction.operand = operandValue;
        return instruction;
    }

    constexpr OpCode Op() const noexcept { return static_cast<OpCode>(opcode); }
    bool operator==(const Instruction&) const = default;
};

// Calls pack their target and argument count into the operand: 16 bits each, so at most 65,536
// builtin rows, 65,536 plugin-call entries and 65,535 arguments per call.
constexpr std::uint32_t MakeCallOperand(std::uint16_t index, std::uint16_t argumentCount) noexcept {
    return static_cast<std::uint32_t>(index) << 16 | argumentCount;
}
constexpr std::uint16_t CallIndex(std::uint32_t operand) noexcept { return static_cast<std::uint16_t>(operand >> 16); }
constexpr std::uint16_t CallArgumentCount(std::uint32_t operand) noexcept {
    return static_cast<std::uint16_t>(operand & 0xFFFFu);
}

struct StackEffect {
    std::uint32_t pops = 0;
    std::uint32_t pushes = 0;
};

// The instruction's effect on the value stack; calls take n from the operand's low 16 bits. A byte
// beyond the table has no effect.
constexpr StackEffect OpStackClass(const Instruction& instruction) noexcept {
    if (!IsKnownOpCode(instruction.opcode)) return {0, 0};
    switch (kOpInfo[instruction.opcode].stack) {
        case StackClass::PushOne: return {0, 1};
        case StackClass::Call: return {CallArgumentCount(instruction.operand), 1};
        case StackClass::NoEffect: return {0, 0};
        case StackClass::TwoOperand: return {2, 1};
        case StackClass::Unary: return {1, 1};
        case StackClass::PopOne: return {1, 0};
    }
    return {0, 0};
}

// The machine's value stack has exactly this many slots; the verifier proves no path needs more.
inline constexpr std::uint32_t kMaxStackDepth = 256;
// pluginCalls entries are addressed by 16 operand bits.
inline constexpr std::size_t kMaxPluginCalls = 65535;

// One entry per instruction: the 0-based source position it belongs to (the line for script text,
// the step's position for steps), clamped to 0..65534; kNoSourcePosition for instructions that belong
// to none (the final Halt, the implicit result push).
using LineTable = std::vector<std::uint16_t>;
inline constexpr std::uint16_t kNoSourcePosition = 65535;
constexpr std::uint16_t LineTableEntry(std::size_t sourcePosition) noexcept {
    return sourcePosition < kNoSourcePosition ? static_cast<std::uint16_t>(sourcePosition)
                                              : static_cast<std::uint16_t>(kNoSourcePosition - 1);
}

// Name to index of a program's locals; the compiler keeps it beside the Program it fills, so that
// InternLocal stays constant-time however many locals a script has.
using LocalNameIndex = std::unordered_map<std::u16string, std::uint32_t>;

struct ExecutionForm;  // ExecutionForm.h

struct Program {
    std::vector<Instruction> instructions;  // execution starts at 0; jump targets are absolute indexes
    std::vector<Value> constants;           // PushConst operands index this
    std::vector<std::u16string> localNames; // LoadLocal/StoreLocal operands index this
    std::vector<PluginBuiltinRef> pluginCalls;  // one per CallPlugin emitted, never shared
    bool generatedByMacroRecorder = false;  // builtin calls go through the macro-playback hook
    // What the virtual machine runs: derived from the instructions by VerifyProgram when they pass,
    // cleared when they do not. A cache, not content: copies share it, and nothing else reads it.
    mutable std::shared_ptr<const ExecutionForm> executionForm;

    // Appends the value (equal constants are not merged) and returns its index.
    std::uint32_t AddConstant(Value value);
    // The index of the name (exact, code unit by code unit), appended when new. The index must be
    // the one kept for this Program (empty when the Program is).
    std::uint32_t InternLocal(std::u16string_view name, LocalNameIndex& index);
    // The same by a linear search, for hand-built programs and tools.
    std::uint32_t InternLocal(std::u16string_view name);

    // Appends an instruction and returns its index (the compilers patch jumps by it).
    std::uint32_t Emit(Instruction instruction);
};

}  // namespace vn::scripting
