/*
 * Pins the number and packing rules of the bytecode: opcode codes with their operand and stack
 * classes, the two halves of a call operand, the indexes given to constants and locals, and the
 * 16-bit line entries. Most checks are row tables walked in a loop, with a trace that names the
 * failing row. Opcode numbers are written out by hand next to the enumerators, so renumbering a
 * listed opcode fails here even if the code still agrees with itself. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripting/Program.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

// The rows stand at the ends of each run of similar opcodes, such as Add at 8 and Div at 11, or
// And at 18 and ShiftRight at 24. An opcode slipped in before Halt would push Halt off 28 and fail
// its row.
TEST(Program, OpcodeTableIsTheFixedEncoding) {
    const struct {
        OpCode op;
        std::uint8_t code;
        std::string_view name;
        OperandKind operand;
        StackClass stack;
    } kRows[] = {
        {OpCode::PushConst, 0, "PushConst", OperandKind::ConstantIndex, StackClass::PushOne},
        {OpCode::LoadLocal, 1, "LoadLocal", OperandKind::LocalIndex, StackClass::PushOne},
        {OpCode::StoreLocal, 2, "StoreLocal", OperandKind::LocalIndex, StackClass::PopOne},
        {OpCode::CallBuiltin, 3, "CallBuiltin", OperandKind::BuiltinCall, StackClass::Call},
        {OpCode::CallPlugin, 4, "CallPlugin", OperandKind::PluginCall, StackClass::Call},
        {OpCode::Jump, 5, "Jump", OperandKind::JumpTarget, StackClass::NoEffect},
        {OpCode::JumpIfFalse, 6, "JumpIfFalse", OperandKind::JumpTarget, StackClass::PopOne},
        {OpCode::Pop, 7, "Pop", OperandKind::None, StackClass::PopOne},
        {OpCode::Add, 8, "Add", OperandKind::None, StackClass::TwoOperand},
        {OpCode::Div, 11, "Div", OperandKind::None, StackClass::TwoOperand},
        {OpCode::Equal, 12, "Equal", OperandKind::None, StackClass::TwoOperand},
        {OpCode::GreaterEqual, 17, "GreaterEqual", OperandKind::None, StackClass::TwoOperand},
        {OpCode::And, 18, "And", OperandKind::None, StackClass::TwoOperand},
        {OpCode::ShiftRight, 24, "ShiftRight", OperandKind::None, StackClass::TwoOperand},
        {OpCode::Not, 25, "Not", OperandKind::None, StackClass::Unary},
        {OpCode::Negate, 26, "Negate", OperandKind::None, StackClass::Unary},
        {OpCode::BitNot, 27, "BitNot", OperandKind::None, StackClass::Unary},
        {OpCode::Halt, 28, "Halt", OperandKind::None, StackClass::NoEffect},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::uint8_t>(row.op), row.code);
        EXPECT_EQ(OpCodeName(row.code), row.name);
        EXPECT_EQ(kOpInfo[row.code].operand, row.operand);
        EXPECT_EQ(kOpInfo[row.code].stack, row.stack);
    }
    // 28 is the last known code, 29 the first unknown one and 255 the largest a byte can hold. An
    // unknown code still gets a printable name, which the next test needs when it traces raw
    // opcodes.
    EXPECT_TRUE(IsKnownOpCode(28));
    EXPECT_FALSE(IsKnownOpCode(29));
    EXPECT_FALSE(IsKnownOpCode(255));
    EXPECT_EQ(OpCodeName(29), "?");
}

// A call's pop count comes from its operand, not its opcode: MakeCallOperand(42, 3) pops 3 and
// pushes 1, while a count of 0 pops nothing and still pushes one result. Unknown opcodes have no
// stack effect, whatever their operand holds.
TEST(Program, StackEffectsFollowTheClasses) {
    const struct {
        Instruction instruction;
        std::uint32_t pops;
        std::uint32_t pushes;
    } kRows[] = {
        {{OpCode::PushConst, 7}, 0, 1},
        {{OpCode::LoadLocal, 2}, 0, 1},
        {{OpCode::StoreLocal, 2}, 1, 0},
        {{OpCode::CallBuiltin, MakeCallOperand(42, 3)}, 3, 1},
        {{OpCode::CallPlugin, MakeCallOperand(1, 0)}, 0, 1},
        {{OpCode::Jump, 5}, 0, 0},
        {{OpCode::JumpIfFalse, 5}, 1, 0},
        {{OpCode::Pop}, 1, 0},
        {{OpCode::Sub}, 2, 1},
        {{OpCode::BitXor}, 2, 1},
        {{OpCode::BitNot}, 1, 1},
        {{OpCode::Halt}, 0, 0},
        {Instruction::Raw(29, 1234), 0, 0},
        {Instruction::Raw(255, 0), 0, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(OpCodeName(row.instruction.opcode));
        const StackEffect effect = OpStackClass(row.instruction);
        EXPECT_EQ(effect.pops, row.pops);
        EXPECT_EQ(effect.pushes, row.pushes);
    }
}

TEST(Program, CallOperandPacksIndexHighAndCountLow) {
    const std::uint32_t operand = MakeCallOperand(42, 3);
    EXPECT_EQ(operand >> 16, 42u);
    EXPECT_EQ(operand & 0xFFFFu, 3u);
    EXPECT_EQ(CallIndex(operand), 42);
    EXPECT_EQ(CallArgumentCount(operand), 3);
    // With both halves at their 16-bit limit the operand is 0xFFFFFFFF, and each half must still
    // read back without spilling into the other.
    EXPECT_EQ(CallIndex(MakeCallOperand(65535, 65535)), 65535);
    EXPECT_EQ(CallArgumentCount(MakeCallOperand(65535, 65535)), 65535);
}

TEST(Program, EqualConstantsAreNotMergedAndLocalsAreInterned) {
    Program program;
    EXPECT_EQ(program.AddConstant(Value::Integer(1)), 0u);
    EXPECT_EQ(program.AddConstant(Value::Integer(1)), 1u);
    EXPECT_EQ(program.constants.size(), 2u);

    LocalNameIndex index;
    // The index passed in speeds nothing here but must agree with localNames: a repeated name
    // returns its first slot, and the calls without an index still find X at 1, although it was
    // added through the index.
    EXPECT_EQ(program.InternLocal(u"x", index), 0u);
    EXPECT_EQ(program.InternLocal(u"X", index), 1u);  // case-sensitive
    EXPECT_EQ(program.InternLocal(u"x", index), 0u);
    EXPECT_EQ(program.InternLocal(u"y"), 2u);
    EXPECT_EQ(program.InternLocal(u"X"), 1u);
    EXPECT_EQ(program.localNames, (std::vector<std::u16string>{u"x", u"X", u"y"}));

    EXPECT_EQ(program.Emit({OpCode::PushConst, 1}), 0u);
    EXPECT_EQ(program.Emit({OpCode::Halt}), 1u);
    EXPECT_FALSE(program.generatedByMacroRecorder);
}

// 65535 is taken by kNoSourcePosition, so real positions stop at 65534. Clamping also prevents
// wrap-around: 1000000 cut to 16 bits would read as 16960, a believable but wrong position.
TEST(Program, LineTableEntriesAreClamped) {
    const struct {
        std::size_t position;
        std::uint16_t entry;
    } kRows[] = {{0, 0}, {41, 41}, {65534, 65534}, {65535, 65534}, {1000000, 65534}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(LineTableEntry(row.position), row.entry);
    }
    EXPECT_EQ(kNoSourcePosition, 65535);
}

}  // namespace
}  // namespace vn::scripting
