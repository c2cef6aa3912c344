/*
 * Feeds small hand-written programs to the bytecode verifier and compares its verdict and exact
 * messages. The verifier follows the reachable paths from instruction 0 and tracks the stack depth
 * on each, checking operands, argument counts and the depth wherever paths meet. Problems are
 * appended to a vector owned by the caller, and the return value reflects only what the current
 * call added. The message order is part of what is tested, so changing the order in which paths
 * are explored changes the expected results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandBuiltProgram.h"
#include "Scripting/BytecodeVerifier.h"

namespace vn::scripting {
namespace {

// Only the argument bounds matter to the rows that use this; the id and name just fill the fields.
// With bounds 1 and 2, three arguments are refused by count, while one passes the count check and
// goes on to the stack check.
PluginBuiltinRef PluginRef(std::uint16_t minimum, std::uint16_t maximum) {
    PluginBuiltinRef reference;
    reference.pluginId = "acme";
    reference.builtinName = "AcmeBeep";
    reference.minimumArgumentCount = minimum;
    reference.maximumArgumentCount = maximum;
    return reference;
}

constexpr std::uint16_t kPow = static_cast<std::uint16_t>(BuiltinId::MathPow);  // two Reals
constexpr std::uint16_t kTick = static_cast<std::uint16_t>(BuiltinId::UtilityGetTickCount);  // none

// Each row balances its stack so that Halt finds zero or one value. In the builtin row, MathPow
// takes two values and leaves one, UtilityGetTickCount adds another, and Add reduces them to one.
// The operator row pushes a fresh operand before each binary operator, so its depth moves between
// 1 and 2 until Pop empties it.
TEST(BytecodeVerifier, AcceptsSoundPrograms) {
    const struct {
        const char* name;
        Program program;
    } kRows[] = {
        {"single Halt", HandBuiltProgram({{OpCode::Halt}})},
        {"push and halt", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(1)})},
        {"locals", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 1}, {OpCode::LoadLocal, 1},
                                     {OpCode::Halt}},
                                    {Value::Integer(1)}, 2)},
        {"every operator",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 0}, {OpCode::Add},    {OpCode::PushConst, 0},
                           {OpCode::Sub},          {OpCode::PushConst, 0}, {OpCode::Mul},    {OpCode::PushConst, 0},
                           {OpCode::Div},          {OpCode::PushConst, 0}, {OpCode::Equal},  {OpCode::PushConst, 0},
                           {OpCode::NotEqual},     {OpCode::PushConst, 0}, {OpCode::Less},   {OpCode::PushConst, 0},
                           {OpCode::LessEqual},    {OpCode::PushConst, 0}, {OpCode::Greater}, {OpCode::PushConst, 0},
                           {OpCode::GreaterEqual}, {OpCode::PushConst, 0}, {OpCode::And},    {OpCode::PushConst, 0},
                           {OpCode::Or},           {OpCode::PushConst, 0}, {OpCode::BitAnd}, {OpCode::PushConst, 0},
                           {OpCode::BitOr},        {OpCode::PushConst, 0}, {OpCode::BitXor}, {OpCode::PushConst, 0},
                           {OpCode::ShiftLeft},    {OpCode::PushConst, 0}, {OpCode::ShiftRight}, {OpCode::Not},
                           {OpCode::Negate},       {OpCode::BitNot},       {OpCode::Pop},    {OpCode::Halt}},
                          {Value::Integer(3)})},
        {"builtin calls", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 0},
                                            {OpCode::CallBuiltin, MakeCallOperand(kPow, 2)},
                                            {OpCode::CallBuiltin, MakeCallOperand(kTick, 0)}, {OpCode::Add},
                                            {OpCode::Halt}},
                                           {Value::Integer(2)})},
        // while (x) { x = x - 1 } : both paths meet the loop head with depth 0.
        {"loop", HandBuiltProgram({{OpCode::LoadLocal, 0}, {OpCode::JumpIfFalse, 7}, {OpCode::LoadLocal, 0},
                                   {OpCode::PushConst, 0}, {OpCode::Sub}, {OpCode::StoreLocal, 0}, {OpCode::Jump, 0},
                                   {OpCode::Halt}},
                                  {Value::Integer(1)}, 1)},
        // if/else whose branches both leave one value: depth 1 where they join.
        {"join with equal depths",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 4}, {OpCode::PushConst, 0}, {OpCode::Jump, 5},
                           {OpCode::PushConst, 1}, {OpCode::Halt}},
                          {Value::Bool(true), Value::Integer(2)})},
        // Unreachable code is not examined, however faulty.
        {"dead code", HandBuiltProgram({{OpCode::Jump, 2}, {OpCode::Pop}, {OpCode::Halt}})},
        {"steps with several Halts", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 3},
                                                       {OpCode::Halt}, {OpCode::PushConst, 0}, {OpCode::Halt}},
                                                      {Value::Bool(false)})},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> problems;
        EXPECT_TRUE(VerifyProgram(row.program, problems));
        // The message is streamed only when the expectation fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

// Tests both sides of the depth limit: 256 values are accepted and 257 are not.
TEST(BytecodeVerifier, AcceptsTheFullStackAndRejectsOneMore) {
    Program full;
    full.constants.push_back(Value::Integer(1));
    for (int i = 0; i < 256; ++i) full.instructions.push_back({OpCode::PushConst, 0});
    // Each Add takes two values and leaves one, so 255 of them bring 256 values down to the single
    // one Halt allows.
    for (int i = 0; i < 255; ++i) full.instructions.push_back({OpCode::Add});
    full.instructions.push_back({OpCode::Halt});
    std::vector<std::string> problems;
    EXPECT_TRUE(VerifyProgram(full, problems));

    Program over = full;
    // The program has no jumps, so inserting at the front leaves no target to adjust.
    over.instructions.insert(over.instructions.begin(), Instruction{OpCode::PushConst, 0});
    // The extra Add goes in before Halt and balances the extra push, leaving the depth limit as
    // the only fault.
    over.instructions.insert(over.instructions.end() - 1, Instruction{OpCode::Add});
    problems.clear();
    EXPECT_FALSE(VerifyProgram(over, problems));
    // The pushes now occupy instructions 0 to 256. The excess is reported at 257, the first Add,
    // which is where depth 257 arrives, and not at the push that caused it. That path is then
    // abandoned, hence the single message.
    EXPECT_EQ(problems, std::vector<std::string>{"instruction 257: stack depth 257 exceeds the safety limit (256)"});
}

// Operands are checked before the stack: StoreLocal with a bad index on an empty stack reports
// only the index. A path ends at its first fault, so one mistake does not cause a chain of
// messages. Different paths can still report one each.
TEST(BytecodeVerifier, RejectsFaultyPrograms) {
    // Adds a single plugin reference, which makes plugin index 0 valid. The "plugin index" row
    // leaves this out on purpose, so the same index is out of range there.
    auto withPlugin = [](Program program) {
        program.pluginCalls.push_back(PluginRef(1, 2));
        return program;
    };
    // Instruction::Raw makes opcodes from plain numbers, which is how the rows get 29, the first
    // value past the highest, and 255. Builtin index 417 is likewise the first one past the
    // table's last row, 416.
    const struct {
        const char* name;
        Program program;
        // Lists all messages in the order they are found. At a conditional jump the target is
        // explored before the fall-through, so "several problems" reports instruction 3 ahead of
        // instruction 2. A missing final Halt is reported before any path message, as "falls off
        // the end" shows.
        std::vector<std::string> problems;
    } kRows[] = {
        {"empty", Program{}, {"program has no instructions"}},
        {"two values at Halt",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(1)}),
         {"instruction 2: Halt reached with 2 values on the stack (expected 0 or 1)"}},
        {"underflow", HandBuiltProgram({{OpCode::Pop}, {OpCode::Halt}}),
         {"instruction 0: requires 1 value(s) on the stack, only 0 available"}},
        {"binary underflow", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Add}, {OpCode::Halt}}, {Value()}),
         {"instruction 1: requires 2 value(s) on the stack, only 1 available"}},
        {"constant index", HandBuiltProgram({{OpCode::PushConst, 1}, {OpCode::Halt}}, {Value()}),
         {"instruction 0: constant index 1 out of range"}},
        {"local index load", HandBuiltProgram({{OpCode::LoadLocal, 2}, {OpCode::Halt}}, {}, 2),
         {"instruction 0: local index 2 out of range"}},
        {"local index before underflow", HandBuiltProgram({{OpCode::StoreLocal, 4000000000u}, {OpCode::Halt}}),
         {"instruction 0: local index 4000000000 out of range"}},
        {"store underflow", HandBuiltProgram({{OpCode::StoreLocal, 0}, {OpCode::Halt}}, {}, 1),
         {"instruction 0: requires 1 value(s) on the stack, only 0 available"}},
        {"builtin index", HandBuiltProgram({{OpCode::CallBuiltin, MakeCallOperand(417, 0)}, {OpCode::Halt}}),
         {"instruction 0: builtin index 417 out of range"}},
        {"builtin argument count",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::CallBuiltin, MakeCallOperand(kPow, 1)}, {OpCode::Halt}},
                          {Value()}),
         {"instruction 1: calls builtin with 1 argument(s), expected between 2 and 2"}},
        {"builtin underflow", HandBuiltProgram({{OpCode::CallBuiltin, MakeCallOperand(kPow, 2)}, {OpCode::Halt}}),
         {"instruction 0: requires 2 value(s) on the stack, only 0 available"}},
        {"plugin index", HandBuiltProgram({{OpCode::CallPlugin, MakeCallOperand(0, 0)}, {OpCode::Halt}}),
         {"instruction 0: plugin call index 0 out of range"}},
        {"plugin argument count",
         withPlugin(HandBuiltProgram({{OpCode::CallPlugin, MakeCallOperand(0, 3)}, {OpCode::Halt}})),
         {"instruction 0: calls plugin builtin with 3 argument(s), expected between 1 and 2"}},
        {"plugin underflow",
         withPlugin(HandBuiltProgram({{OpCode::CallPlugin, MakeCallOperand(0, 1)}, {OpCode::Halt}})),
         {"instruction 0: requires 1 value(s) on the stack, only 0 available"}},
        {"jump target", HandBuiltProgram({{OpCode::Jump, 2}, {OpCode::Halt}}),
         {"instruction 0: jump target 2 out of range"}},
        {"conditional jump target",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 99}, {OpCode::Halt}}, {Value()}),
         {"instruction 1: jump target 99 out of range"}},
        {"conditional jump underflow", HandBuiltProgram({{OpCode::JumpIfFalse, 1}, {OpCode::Halt}}),
         {"instruction 0: requires 1 value(s) on the stack, only 0 available"}},
        {"falls off the end", HandBuiltProgram({{OpCode::PushConst, 0}}, {Value()}),
         {"program does not end with Halt -- both compilers are expected to append one; a hand-assembled program "
          "must too",
          "instruction 1: instruction pointer is out of range"}},
        {"loop without Halt", HandBuiltProgram({{OpCode::Jump, 0}}),
         {"program does not end with Halt -- both compilers are expected to append one; a hand-assembled program "
          "must too"}},
        // The two paths of an if/else meet at 4: the target path (depth 0) is examined first.
        {"join with different depths",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 4}, {OpCode::PushConst, 0}, {OpCode::Jump, 4},
                           {OpCode::Halt}},
                          {Value::Bool(true)}),
         {"instruction 4: reachable with stack depth 1 via one path and 0 via another"}},
        // Each pass leaves one more value: caught at the loop head without following the loop.
        {"growing loop", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Jump, 0}, {OpCode::Halt}}, {Value()}),
         {"instruction 0: reachable with stack depth 1 via one path and 0 via another"}},
        {"opcode 29", HandBuiltProgram({Instruction::Raw(29, 0), {OpCode::Halt}}),
         {"instruction 0: opcode 29 is not an instruction (the highest is 28)"}},
        {"opcode 255 after a branch",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 3}, Instruction::Raw(255, 7), {OpCode::Halt}},
                          {Value()}),
         {"instruction 2: opcode 255 is not an instruction (the highest is 28)"}},
        {"several problems",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 3}, {OpCode::Pop}, {OpCode::PushConst, 7},
                           {OpCode::Halt}},
                          {Value()}),
         {"instruction 3: constant index 7 out of range",
          "instruction 2: requires 1 value(s) on the stack, only 0 available"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> problems;
        EXPECT_FALSE(VerifyProgram(row.program, problems));
        // Compares the whole vector, so an extra, missing or reordered message fails as well as a
        // changed text.
        EXPECT_EQ(problems, row.problems);
    }
}

// A caller can pass one vector through several stages. The verdict must therefore come from the
// messages this call added, not from whether the vector is empty: the sound program passes
// although an earlier message is already there.
TEST(BytecodeVerifier, OnlyNewProblemsCount) {
    std::vector<std::string> problems{"an earlier compiler message"};
    EXPECT_TRUE(VerifyProgram(HandBuiltProgram({{OpCode::Halt}}), problems));
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_FALSE(VerifyProgram(HandBuiltProgram({{OpCode::Pop}, {OpCode::Halt}}), problems));
    // The new message is appended after the old one; the verifier neither clears nor reorders what
    // it was given.
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems.front(), "an earlier compiler message");
}

// CheckStackUnderflow takes the available depth, the required depth and the instruction index, in
// that order. Having exactly enough, 2 of 2, passes and adds nothing; 1 of 2 returns false and
// adds the message for instruction 3.
TEST(BytecodeVerifier, Helpers) {
    std::vector<std::string> problems;
    AddVerifierProblem(problems, 12, "text");
    EXPECT_TRUE(CheckStackUnderflow(2, 2, 3, problems));
    EXPECT_FALSE(CheckStackUnderflow(1, 2, 3, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{"instruction 12: text",
                                                  "instruction 3: requires 2 value(s) on the stack, only 1 available"}));
}

}  // namespace
}  // namespace vn::scripting
