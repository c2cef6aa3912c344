/*
 * Turns the raw instructions of a verified program into fused ones, and can print the result as
 * text. Compile-time tables come first: a pattern for each shape, the order to try them in, and a
 * lookup from shape and operation to a row. FormBuilder then marks what can be reached, marks
 * where blocks start and emits one fused instruction per matched run. Each pass reads the arrays
 * the earlier ones filled, so their order is fixed. Jump operands stay raw indexes until the end
 * of the emitting pass rewrites them as distances.
 */
#include "Scripting/ExecutionForm.h"

#include <array>
#include <utility>

namespace vn::scripting {
namespace {

// A shape's raw instructions: fixed opcodes, and kOperation where the row's operation stands.
constexpr std::int16_t kOperation = -1;
constexpr std::size_t kShapeCount = static_cast<std::size_t>(FusedShape::Control) + 1;

// Only the first length elements count. The rest are 0, which could be read as an opcode, so loops
// over a pattern must stop at length.
struct Pattern {
    std::array<std::int16_t, 4> elements{};
    std::size_t length = 0;
};

constexpr std::int16_t E(OpCode op) { return static_cast<std::int16_t>(op); }

// Several shapes share a pattern: Local, Copy and Test are each a LoadLocal and an operation;
// Const, Set and Pair are each a PushConst and an operation. Which of them fits a run depends on
// whether the shape has a row for that operation.
constexpr Pattern PatternOf(FusedShape shape) {
    constexpr std::int16_t X = kOperation;
    switch (shape) {
        case FusedShape::Single: return {{X}, 1};
        case FusedShape::LocalLocal: return {{E(OpCode::LoadLocal), E(OpCode::LoadLocal), X}, 3};
        case FusedShape::LocalConst: return {{E(OpCode::LoadLocal), E(OpCode::PushConst), X}, 3};
        case FusedShape::Local: return {{E(OpCode::LoadLocal), X}, 2};
        case FusedShape::Const: return {{E(OpCode::PushConst), X}, 2};
        case FusedShape::LocalLocalStore:
            return {{E(OpCode::LoadLocal), E(OpCode::LoadLocal), X, E(OpCode::StoreLocal)}, 4};
        case FusedShape::LocalConstStore:
            return {{E(OpCode::LoadLocal), E(OpCode::PushConst), X, E(OpCode::StoreLocal)}, 4};
        case FusedShape::Store: return {{X, E(OpCode::StoreLocal)}, 2};
        case FusedShape::LocalLocalJump:
            return {{E(OpCode::LoadLocal), E(OpCode::LoadLocal), X, E(OpCode::JumpIfFalse)}, 4};
        case FusedShape::LocalConstJump:
            return {{E(OpCode::LoadLocal), E(OpCode::PushConst), X, E(OpCode::JumpIfFalse)}, 4};
        case FusedShape::LocalJump: return {{E(OpCode::LoadLocal), X, E(OpCode::JumpIfFalse)}, 3};
        case FusedShape::ConstJump: return {{E(OpCode::PushConst), X, E(OpCode::JumpIfFalse)}, 3};
        case FusedShape::Jump: return {{X, E(OpCode::JumpIfFalse)}, 2};
        case FusedShape::Copy: return {{E(OpCode::LoadLocal), X}, 2};
        case FusedShape::Set: return {{E(OpCode::PushConst), X}, 2};
        case FusedShape::Test: return {{E(OpCode::LoadLocal), X}, 2};
        case FusedShape::Pair: return {{E(OpCode::PushConst), X}, 2};
        case FusedShape::Replace: return {{E(OpCode::Pop), X}, 2};
        case FusedShape::Control: return {{}, 0};
    }
    return {};
}

// Longest first, so that a run is taken whole rather than as its start.
constexpr FusedShape kMatchOrder[] = {
    FusedShape::LocalLocalStore, FusedShape::LocalConstStore, FusedShape::LocalLocalJump, FusedShape::LocalConstJump,
    FusedShape::LocalLocal,      FusedShape::LocalConst,      FusedShape::LocalJump,      FusedShape::ConstJump,
    FusedShape::Local,           FusedShape::Const,           FusedShape::Store,          FusedShape::Jump,
    FusedShape::Copy,            FusedShape::Set,             FusedShape::Test,           FusedShape::Pair,
    FusedShape::Replace,         FusedShape::Single,
};
// A shape added to the enum but not to the order stops the build here. Control stays out, as its
// empty pattern would match at any index and take no instructions.
static_assert(std::size(kMatchOrder) == kShapeCount - 1);

// The row of each shape and operation; -1 where the shape has no row for the operation.
using RowTable = std::array<std::array<std::int16_t, kOpCodeCount>, kShapeCount>;
constexpr RowTable MakeRowTable() {
    RowTable table{};
    // A fresh table holds 0, which is a real row number, so the mark for a missing row has to be
    // written in first.
    for (auto& row : table) row.fill(-1);
    for (std::size_t i = 0; i < kFusedOpCount; ++i) {
        const FusedOpInfo& info = kFusedOpInfo[i];
        if (info.shape == FusedShape::Control) continue;
        table[static_cast<std::size_t>(info.shape)][static_cast<std::size_t>(info.operation)] =
            static_cast<std::int16_t>(i);
    }
    return table;
}
constexpr RowTable kRows = MakeRowTable();

constexpr bool EveryOpcodeHasASingleRow() {
    for (const std::int16_t row : kRows[static_cast<std::size_t>(FusedShape::Single)])
        if (row < 0) return false;
    return true;
}
static_assert(EveryOpcodeHasASingleRow(), "FusedOps.def needs a Single row for every opcode");

constexpr bool TakesOperand(OpCode op) { return kOpInfo[static_cast<std::size_t>(op)].operand != OperandKind::None; }
constexpr bool IsJump(OpCode op) { return op == OpCode::Jump || op == OpCode::JumpIfFalse; }
// The instructions after which a block ends.
constexpr bool EndsBlock(OpCode op) {
    return IsJump(op) || op == OpCode::CallBuiltin || op == OpCode::CallPlugin || op == OpCode::Halt;
}
// An instruction that never goes on to the next one.
constexpr bool NeverFallsThrough(OpCode op) { return op == OpCode::Jump || op == OpCode::Halt; }

// The operand (0 for a, 1 for b, 2 for c) of a row that holds a jump target, or -1.
constexpr int TargetOperand(FusedShape shape, OpCode operation) {
    // Counts the instructions that take an operand, in the order Emit fills a, b and c. For
    // LocalConstJump with an operation that takes none, LoadLocal has 0, PushConst has 1 and
    // JumpIfFalse has 2, so the result is 2.
    const Pattern pattern = PatternOf(shape);
    int operand = 0;
    for (std::size_t k = 0; k < pattern.length; ++k) {
        const OpCode op = pattern.elements[k] == kOperation ? operation : static_cast<OpCode>(pattern.elements[k]);
        if (!TakesOperand(op)) continue;
        if (IsJump(op)) return operand;
        ++operand;
    }
    return -1;
}

// Index 2 and anything above it give c, so a row may hold at most three instructions that take an
// operand.
std::uint32_t& OperandSlot(FusedInstruction& instruction, int index) {
    return index == 0 ? instruction.a : (index == 1 ? instruction.b : instruction.c);
}

int TargetOperandOf(const FusedInstruction& instruction) {
    const FusedOpInfo& info = kFusedOpInfo[static_cast<std::size_t>(instruction.op)];
    return info.shape == FusedShape::Control ? -1 : TargetOperand(info.shape, info.operation);
}

// Keeps a reference to the program's instructions, so the program must outlive it.
class FormBuilder {
public:
    explicit FormBuilder(const Program& program)
        : raw_(program.instructions),
          reached_(raw_.size(), false),
          blockStart_(raw_.size(), false),
          fusedIndex_(raw_.size(), 0) {}

    // Good for one call only, since the finished code is moved out of the builder.
    std::vector<FusedInstruction> Build() {
        MarkReached();
        MarkBlockStarts();
        Emit();
        return std::move(code_);
    }

private:
    OpCode Op(std::size_t i) const { return raw_[i].Op(); }

    // The same walk as the verifier's, without its checks: the program passed them.
    void MarkReached() {
        std::vector<std::size_t> pending{0};
        while (!pending.empty()) {
            const std::size_t i = pending.back();
            pending.pop_back();
            // Skipping what is already marked is what ends the walk on a loop. An empty program
            // stops here too, as index 0 is past its end.
            if (i >= raw_.size() || reached_[i] || !IsKnownOpCode(raw_[i].opcode)) continue;
            reached_[i] = true;
            if (IsJump(Op(i))) pending.push_back(raw_[i].operand);
            if (!NeverFallsThrough(Op(i))) pending.push_back(i + 1);
        }
    }

    void MarkBlockStarts() {
        if (!raw_.empty()) blockStart_[0] = true;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            if (!reached_[i]) continue;
            if (IsJump(Op(i)) && raw_[i].operand < raw_.size()) blockStart_[raw_[i].operand] = true;
            // The instruction after a Jump or Halt starts no block unless another path reaches it.
            if (EndsBlock(Op(i)) && i + 1 < raw_.size() && reached_[i + 1]) blockStart_[i + 1] = true;
        }
    }

    // The raw instructions of the block that starts at start.
    std::uint32_t BlockLength(std::size_t start) const {
        // Counts raw instructions, the ending one included. Two loads, an addition, a store and a
        // Halt, with no jump into the middle, give 5.
        std::size_t end = start + 1;
        while (!EndsBlock(Op(end - 1)) && end < raw_.size() && !blockStart_[end]) ++end;
        return static_cast<std::uint32_t>(end - start);
    }

    // The longest run at i that stays inside i's block.
    std::pair<std::int16_t, std::size_t> Match(std::size_t i) const {
        for (const FusedShape shape : kMatchOrder) {
            const Pattern pattern = PatternOf(shape);
            if (i + pattern.length > raw_.size()) continue;
            std::int16_t row = -1;
            bool matches = true;
            for (std::size_t k = 0; k < pattern.length && matches; ++k) {
                const std::size_t at = i + k;
                // A jump may land on a block start, so a run can begin at one but never swallow
                // one; otherwise the target would have no fused instruction to go to.
                if (k > 0 && blockStart_[at]) matches = false;
                else if (pattern.elements[k] == kOperation) {
                    row = IsKnownOpCode(raw_[at].opcode) ? kRows[static_cast<std::size_t>(shape)][raw_[at].opcode] : -1;
                    matches = row >= 0;
                } else {
                    matches = raw_[at].opcode == static_cast<std::uint8_t>(pattern.elements[k]);
                }
            }
            if (matches) return {row, pattern.length};
        }
        return {-1, 1};  // unreachable: every known opcode has a Single row
    }

    void Emit() {
        std::size_t i = 0;
        while (i < raw_.size()) {
            if (!reached_[i]) {
                ++i;
                continue;
            }
            // A block entered by running on from the instruction before it, with no jump or call
            // between, gets a Control_Enter in front. If instruction 4 is an addition and 5 is a
            // jump target, the entry goes in ahead of 5's code, with source 5.
            if (blockStart_[i] && i > 0 && reached_[i - 1] && !EndsBlock(Op(i - 1)))
                code_.push_back({FusedOp::Control_Enter, 0, static_cast<std::uint32_t>(i), 0, 0, 0});
            // Taken after the Control_Enter is added, so a jump lands behind it and only the path
            // that runs on goes through it.
            fusedIndex_[i] = static_cast<std::uint32_t>(code_.size());
            const auto [row, length] = Match(i);
            FusedInstruction instruction;
            instruction.op = static_cast<FusedOp>(row);
            instruction.entryCost = blockStart_[i] ? BlockLength(i) : 0;
            instruction.source = static_cast<std::uint32_t>(i);
            int operand = 0;
            for (std::size_t k = 0; k < length; ++k)
                if (TakesOperand(Op(i + k))) OperandSlot(instruction, operand++) = raw_[i + k].operand;
            code_.push_back(instruction);
            i += length;
        }
        // Its source is one past the last raw instruction. An empty program yields this entry
        // alone.
        code_.push_back({FusedOp::Control_Trap, 0, static_cast<std::uint32_t>(raw_.size()), 0, 0, 0});
        // Jump targets become distances within the form, from the jumping instruction to the first
        // instruction of the target's block (as 32-bit two's complement).
        for (std::size_t k = 0; k < code_.size(); ++k) {
            // Done in a loop of its own because a forward jump's target has no place in the code
            // until everything is emitted.
            FusedInstruction& instruction = code_[k];
            const int target = TargetOperandOf(instruction);
            if (target >= 0) {
                std::uint32_t& slot = OperandSlot(instruction, target);
                // The slot still holds a raw index, which must be below the raw instruction count,
                // as nothing checks it here. A jump at 7 to a block at 2 stores 2 - 7, which wraps
                // to 4294967291; adding 7 wraps it back to 2.
                slot = fusedIndex_[slot] - static_cast<std::uint32_t>(k);
            }
        }
    }

    // Declared first because the constructor sizes the arrays below from it, and members are
    // initialised in declaration order.
    const std::vector<Instruction>& raw_;
    std::vector<bool> reached_;
    std::vector<bool> blockStart_;
    std::vector<std::uint32_t> fusedIndex_;  // where each block's first raw instruction went
    std::vector<FusedInstruction> code_;
};

// How many of a, b, c a row uses.
int OperandCount(const FusedOpInfo& info) {
    const Pattern pattern = PatternOf(info.shape);
    int count = 0;
    for (std::size_t k = 0; k < pattern.length; ++k) {
        const OpCode op = pattern.elements[k] == kOperation ? info.operation : static_cast<OpCode>(pattern.elements[k]);
        if (TakesOperand(op)) ++count;
    }
    return count;
}

}  // namespace

std::shared_ptr<const ExecutionForm> BuildExecutionForm(const Program& program) {
    auto form = std::make_shared<ExecutionForm>();
    form->code = FormBuilder(program).Build();
    form->instructionCount = program.instructions.size();
    form->constantCount = program.constants.size();
    form->localCount = program.localNames.size();
    form->pluginCallCount = program.pluginCalls.size();
    return form;
}

std::string DescribeExecutionForm(const ExecutionForm& form) {
    std::string text;
    for (std::size_t index = 0; index < form.code.size(); ++index) {
        const FusedInstruction& instruction = form.code[index];
        const FusedOpInfo& info = kFusedOpInfo[static_cast<std::size_t>(instruction.op)];
        if (!text.empty()) text += "; ";
        // A block of four instructions fused into one prints as "|4 LocalConstJump_Less 0,1,6",
        // the last number being the target's index.
        if (instruction.entryCost != 0) text += '|' + std::to_string(instruction.entryCost) + ' ';
        text += info.name;
        const int count = OperandCount(info);
        std::uint32_t operands[] = {instruction.a, instruction.b, instruction.c};
        // Targets as indexes into the form.
        if (const int target = TargetOperandOf(instruction); target >= 0)
            operands[target] += static_cast<std::uint32_t>(index);
        for (int k = 0; k < count; ++k) text += (k == 0 ? " " : ",") + std::to_string(operands[k]);
    }
    return text;
}

}  // namespace vn::scripting
