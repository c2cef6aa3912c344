/*
 * Runs small hand-built bytecode programs through the virtual machine and checks the
 * ExecutionResult and what the run left in its ExecutionContext. Most programs pass through
 * RunVerified, which puts them to the verifier first; the tests for malformed programs call
 * ExecuteProgram directly. Builtins are swapped for handlers that log their arguments in g_calls,
 * so a test can tell which calls took place and with what values. That log, the plugin provider
 * and the settings source are global, and the fixture resets them around each test. The later
 * tests cover recorded macros, whose waits are scaled and whose mouse moves are thinned during
 * replay.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Settings/Settings.h"
#include "HandBuiltProgram.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/MacroPlaybackHook.h"
#include "Scripting/Operators.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/VirtualMachine.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Expected messages are looked up by id, so a comparison follows the string table. Tests that also
// compare with a literal pin the wording itself.
std::string Text(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

// Verifies (so that no test runs a program the machine may not see) and runs.
ExecutionResult RunVerified(const Program& program, ExecutionContext& context) {
    std::vector<std::string> problems;
    // ASSERT_TRUE cannot be used in a function that returns a value, so this is an EXPECT. The
    // first problem the verifier lists is added to the failure message.
    EXPECT_TRUE(VerifyProgram(program, problems)) << (problems.empty() ? "" : problems.front());
    ExecutionResult result;
    result.ok = false;  // ExecuteProgram starts from a fresh result
    result.error = "stale";
    result.result = Value::Text(u"stale");
    return ExecuteProgram(result, program, context);
}

// For tests that don't look at the context afterwards; it is a fresh one and is gone when the call
// returns.
ExecutionResult RunVerified(const Program& program) {
    ExecutionContext context;
    return RunVerified(program, context);
}

// What the test handlers saw.
struct Calls {
    // One entry per handler call, in call order. A call without arguments adds an empty list, so
    // the size of this vector is the number of calls.
    std::vector<std::vector<Value>> arguments;
    // Filled by RecordAndSum alone; FailWithE leaves it untouched.
    std::vector<std::uint32_t> callInstructions;
    // Not owned. It points to a stop_source local to a test, so it must be cleared before a later
    // handler call once that source is gone.
    std::stop_source* stopDuringCall = nullptr;
};
// Global because the handlers are plain functions installed by address and have no object in which
// to keep a log.
Calls g_calls;

// Copies the arguments, since a span does not own what it refers to. The result is a Real whatever
// came in: Integer 2 and Real 0.5 give Real 2.5, and no arguments give Real 0. An argument that is
// not a Real is read as an Integer, so it must not be any other type.
BuiltinResult RecordAndSum(std::span<const Value> args, ExecutionContext& context) {
    g_calls.arguments.emplace_back(args.begin(), args.end());
    g_calls.callInstructions.push_back(context.currentCallInstruction);
    // Requests the stop while the call is still running, which lets a test check that the call
    // completes and that the run ends afterwards.
    if (g_calls.stopDuringCall) g_calls.stopDuringCall->request_stop();
    double sum = 0;
    for (const Value& arg : args) sum += arg.IsReal() ? arg.AsReal() : static_cast<double>(arg.AsInteger());
    return BuiltinResult{Value::Real(sum), true, {}};
}

// Sets the value 99 before failing, so that a run which wrongly passed on a failed call's value
// would show 99 in place of Integer 0.
BuiltinResult FailWithE(std::span<const Value> args, ExecutionContext&) {
    g_calls.arguments.emplace_back(args.begin(), args.end());
    BuiltinResult result;
    result.value = Value::Integer(99);
    result.FailWithText("E");
    return result;
}

class VirtualMachine : public testing::Test {
protected:
    void SetUp() override { g_calls = {}; }
    // Tests install the address of a local provider, which would dangle once the test returns.
    // Clearing both hooks also keeps one test's settings from reaching the next.
    void TearDown() override {
        g_calls = {};
        SetPluginBuiltinProvider(nullptr);
        SetScriptSettingsSource(nullptr);
    }
};

// Each row gives a program, made of instructions, constants and a number of locals, and the value
// left at Halt. Jump operands are absolute instruction indexes: Jump 2 skips the push at index 1.
// JumpIfFalse takes its operand off the stack, so when it falls through to Halt the stack is empty
// and the result is Integer 0. Integer division truncates, so -7 / 2 is -3, and the most negative
// Integer divided by -1 wraps to itself. Text compares by code unit, which puts "B" (0x42) before
// "a" (0x61).
TEST_F(VirtualMachine, ExecutesEachInstruction) {
    const struct {
        const char* name;
        Program program;
        Value expected;
    } kRows[] = {
        {"Halt on an empty stack", HandBuiltProgram({{OpCode::Halt}}), Value::Integer(0)},
        {"PushConst copies", HandBuiltProgram({{OpCode::PushConst, 1}, {OpCode::Halt}},
                                              {Value::Integer(1), Value::Text(u"two")}),
         Value::Text(u"two")},
        {"locals start as Integer 0", HandBuiltProgram({{OpCode::LoadLocal, 1}, {OpCode::Halt}}, {}, 2),
         Value::Integer(0)},
        {"StoreLocal replaces value and type",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 0}, {OpCode::LoadLocal, 0},
                           {OpCode::LoadLocal, 0}, {OpCode::Add}, {OpCode::Halt}},
                          {Value::Text(u"ab")}, 1),
         Value::Text(u"abab")},
        {"Pop discards the top", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {OpCode::Pop},
                                                   {OpCode::Halt}},
                                                  {Value::Integer(1), Value::Integer(2)}),
         Value::Integer(1)},
        {"Jump", HandBuiltProgram({{OpCode::Jump, 2}, {OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(5)}),
         Value::Integer(0)},
        {"JumpIfFalse on a false value jumps",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 3}, {OpCode::Halt}, {OpCode::PushConst, 1},
                           {OpCode::Halt}},
                          {Value::Text(u""), Value::Integer(7)}),
         Value::Integer(7)},
        {"JumpIfFalse on a true value goes on",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::JumpIfFalse, 3}, {OpCode::Halt}, {OpCode::PushConst, 1},
                           {OpCode::Halt}},
                          {Value::Real(std::numeric_limits<double>::quiet_NaN()), Value::Integer(7)}),
         Value::Integer(0)},
        {"two-operand order: left pushed first",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {OpCode::Sub}, {OpCode::Halt}},
                          {Value::Integer(10), Value::Integer(3)}),
         Value::Integer(7)},
        {"Div of Integers", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {OpCode::Div},
                                              {OpCode::Halt}},
                                             {Value::Integer(-7), Value::Integer(2)}),
         Value::Integer(-3)},
        {"most negative Integer divided by -1",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {OpCode::Div}, {OpCode::Halt}},
                          {Value::Integer(kMin), Value::Integer(-1)}),
         Value::Integer(kMin)},
        {"text comparison", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {OpCode::Less},
                                              {OpCode::Halt}},
                                             {Value::Text(u"B"), Value::Text(u"a")}),
         Value::Bool(true)},
        {"Not", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Not}, {OpCode::Halt}}, {Value::Text(u"x")}),
         Value::Bool(false)},
        {"Negate", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Negate}, {OpCode::Halt}}, {Value::Real(2.5)}),
         Value::Real(-2.5)},
        {"BitNot", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::BitNot}, {OpCode::Halt}}, {Value::Integer(0)}),
         Value::Integer(-1)},
        // sum = 0; i = 5; while (i) { sum = sum + i; i = i - 1 }  -> 15
        {"loop", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 1},             // i = 5
                                   {OpCode::LoadLocal, 1}, {OpCode::JumpIfFalse, 14},          // 2: while (i)
                                   {OpCode::LoadLocal, 0}, {OpCode::LoadLocal, 1}, {OpCode::Add},
                                   {OpCode::StoreLocal, 0},                                    // sum = sum + i
                                   {OpCode::LoadLocal, 1}, {OpCode::PushConst, 1}, {OpCode::Sub},
                                   {OpCode::StoreLocal, 1},                                    // i = i - 1
                                   {OpCode::Jump, 2}, {OpCode::Halt},                          // 13: unreachable
                                   {OpCode::LoadLocal, 0}, {OpCode::Halt}},                    // 14
                                  {Value::Integer(5), Value::Integer(1)}, 2),
         Value::Integer(15)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const ExecutionResult result = RunVerified(row.program);
        EXPECT_TRUE(result.ok);
        // RunVerified seeds the error with "stale", so an empty string here proves that the
        // machine cleared it.
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.result, row.expected);
    }
}

TEST_F(VirtualMachine, NoInstructionsOrNoHaltEndWithIntegerZero) {
    // Never valid programs; the machine still ends them with the initial result (checked mode too).
    for (const Program& program : {Program{}, HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Pop}}, {Value::Integer(5)})}) {
        // Calls ExecuteProgram directly because RunVerified would report both programs as invalid.
        // The second one pushes 5 and pops it again, then runs off its end.
        ExecutionContext context;
        ExecutionResult result;
        ExecuteProgram(result, program, context);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.result, Value::Integer(0));
    }
}

// The machine's inline Integer path must agree with the operator table.
TEST_F(VirtualMachine, IntegerFastPathAgreesWithTheOperators) {
    // Chosen for the edges of 64-bit arithmetic: a zero divisor, shift counts just below, at and
    // above 64, and the two extremes for overflow. 9007199254740993 is 2^53 + 1, which would come
    // back changed from a detour through double.
    const std::int64_t kValues[] = {0, 1, -1, 2, -7, 63, 64, 70, 9007199254740993, kMin, kMax};
    // Walks the numeric opcode range, so it relies on each code from Add to ShiftRight taking two
    // operands. An opcode of another kind placed in that range would not suit the program built
    // below.
    for (std::uint8_t code = static_cast<std::uint8_t>(OpCode::Add); code <= static_cast<std::uint8_t>(OpCode::ShiftRight);
         ++code) {
        const auto op = static_cast<OpCode>(code);
        for (const std::int64_t a : kValues) {
            for (const std::int64_t b : kValues) {
                SCOPED_TRACE(testing::Message() << OpCodeName(code) << " " << a << ", " << b);
                const Program program = HandBuiltProgram(
                    {{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, {op}, {OpCode::Halt}},
                    {Value::Integer(a), Value::Integer(b)});
                const ExecutionResult result = RunVerified(program);
                // Holds for zero divisors and oversized shift counts too: no pair of Integers may
                // end the run with an error.
                ASSERT_TRUE(result.ok);
                // EvaluateBinary serves as the reference, so this proves agreement between the two
                // paths. Concrete results for a few operators are pinned in
                // ExecutesEachInstruction.
                EXPECT_EQ(result.result, EvaluateBinary(op, Value::Integer(a), Value::Integer(b)));
            }
        }
    }
}

// The machine's inline unary paths (Bool and Integer operands) must agree with the operator table.
TEST_F(VirtualMachine, UnaryFastPathsAgreeWithTheOperators) {
    // Covers the inline operand types with their extremes, including the most negative Integer,
    // which has no positive counterpart. The Real, Text and Window operands check that values
    // outside the inline paths still end up at the same answers.
    const Value kValues[] = {Value::Bool(false), Value::Bool(true), Value::Integer(0),  Value::Integer(1),
                             Value::Integer(-1), Value::Integer(kMin), Value::Integer(kMax), Value::Real(-0.0),
                             Value::Real(2.5),   Value::Text(u""),    Value::Text(u"0"),    Value::Window(WindowHandle{7})};
    for (const OpCode op : {OpCode::Not, OpCode::Negate, OpCode::BitNot}) {
        for (const Value& operand : kValues) {
            SCOPED_TRACE(testing::Message() << OpCodeName(static_cast<std::uint8_t>(op)) << " "
                                            << testing::PrintToString(operand));
            const Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {op}, {OpCode::Halt}}, {operand});
            const ExecutionResult result = RunVerified(program);
            ASSERT_TRUE(result.ok);
            EXPECT_EQ(result.result, EvaluateUnary(op, operand));
        }
    }
}

// Both parameters of MathPow are Real, so the Integer 2 is promoted to 2.0 before the call. The
// handler adds 2.0 and 0.5, and the 2.5 it returns is what Halt finds on the stack.
TEST_F(VirtualMachine, BuiltinCallsPromoteRecordAndPushTheResult) {
    const ReplacementTable table = ReplacementTable().With(BuiltinId::MathPow, &RecordAndSum);
    const Program program = HandBuiltProgram(
        {{OpCode::PushConst, 0}, {OpCode::PushConst, 1}, CallOf(BuiltinId::MathPow, 2), {OpCode::Halt}},
        {Value::Integer(2), Value::Real(0.5)});
    ExecutionContext context;
    context.replacementBuiltinTable = table.Rows();
    const ExecutionResult result = RunVerified(program, context);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.result, Value::Real(2.5));
    ASSERT_EQ(g_calls.arguments.size(), 1u);
    // The Integer became a Real before the handler saw it; the deepest value is the first argument.
    EXPECT_EQ(g_calls.arguments[0], (std::vector<Value>{Value::Real(2.0), Value::Real(0.5)}));
    // The call stands at index 2, after the two pushes. The handler reads that index during the
    // call, and the next line shows that it stays in the context after the run.
    EXPECT_EQ(g_calls.callInstructions, std::vector<std::uint32_t>{2});
    EXPECT_EQ(context.currentCallInstruction, 2u);
}

// The parameters of MathMax accept any type, so the Integers must reach the handler as Integers
// and not as Reals.
TEST_F(VirtualMachine, NoPromotionForAnyParameters) {
    const ReplacementTable table = ReplacementTable().With(BuiltinId::MathMax, &RecordAndSum);
    const Program program = HandBuiltProgram(
        {{OpCode::PushConst, 0}, {OpCode::PushConst, 0}, CallOf(BuiltinId::MathMax, 2), {OpCode::Halt}},
        {Value::Integer(2)});
    ExecutionContext context;
    context.replacementBuiltinTable = table.Rows();
    EXPECT_TRUE(RunVerified(program, context).ok);
    ASSERT_EQ(g_calls.arguments.size(), 1u);
    EXPECT_EQ(g_calls.arguments[0], (std::vector<Value>{Value::Integer(2), Value::Integer(2)}));
}

TEST_F(VirtualMachine, AFailedBuiltinEndsTheRunNamingIt) {
    // MathPow gets a recording handler as well, so a run that carried on past the failed call
    // would leave a second entry in the log.
    const ReplacementTable table =
        ReplacementTable().With(BuiltinId::WindowClose, &FailWithE).With(BuiltinId::MathPow, &RecordAndSum);
    const Program program = HandBuiltProgram({{OpCode::PushConst, 0}, CallOf(BuiltinId::WindowClose, 1),
                                              {OpCode::PushConst, 1}, {OpCode::PushConst, 1},
                                              CallOf(BuiltinId::MathPow, 2), {OpCode::Add}, {OpCode::Halt}},
                                             {Value::Window(WindowHandle{}), Value::Integer(1)});
    ExecutionContext context;
    context.replacementBuiltinTable = table.Rows();
    const ExecutionResult result = RunVerified(program, context);
    EXPECT_FALSE(result.ok);
    // The machine puts the builtin's name before the handler's own text "E", and the result falls
    // back to Integer 0 instead of the 99 that the handler had set.
    EXPECT_EQ(result.error, "WindowClose: E");
    EXPECT_EQ(result.result, Value::Integer(0));
    EXPECT_EQ(g_calls.arguments.size(), 1u);  // nothing after the failed call ran
}

// Calls the table's own MathAbs handler first and takes its answer as the expectation. The test
// thus holds whether the handler succeeds or fails, and checks that the machine passes on either
// outcome.
TEST_F(VirtualMachine, CallsTheRuntimeTableWithoutAReplacement) {
    const Program program =
        HandBuiltProgram({{OpCode::PushConst, 0}, CallOf(BuiltinId::MathAbs, 1), {OpCode::Halt}}, {Value::Integer(-3)});
    ExecutionContext direct;
    const Value argument = Value::Integer(-3);
    const BuiltinResult expected = GetBuiltinTable()[static_cast<std::size_t>(BuiltinId::MathAbs)].handler(
        std::span<const Value>(&argument, 1), direct);
    const ExecutionResult result = RunVerified(program);
    EXPECT_EQ(result.ok, expected.ok);
    if (expected.ok)
        EXPECT_EQ(result.result, expected.value);
    else
        EXPECT_EQ(result.error, "MathAbs: " + expected.error);
}

// A provider whose one working method is Invoke; the lookup and engine methods answer that nothing
// was found. It logs a call before deciding its outcome, so failed calls appear in the log too.
class SummingProvider final : public IPluginBuiltinProvider {
public:
    PluginBuiltinLookup LookupBuiltin(std::string_view, PluginBuiltinRef&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef& reference, std::span<const Value> args, ExecutionContext&) override {
        names.push_back(reference.builtinName);
        arguments.emplace_back(args.begin(), args.end());
        // A fresh BuiltinResult counts as success, so the failing branch is the one that has to
        // mark anything.
        BuiltinResult result;
        if (reference.builtinName == "AcmeFail") {
            result.FailWithText("boom");
            return result;
        }
        // Arguments are read as Integers without a type check, which holds for the constants 2 and
        // 40 that PluginProgram pushes.
        std::int64_t sum = 0;
        for (const Value& arg : args) sum += arg.AsInteger();
        result.value = Value::Integer(sum);
        return result;
    }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
    std::vector<std::string> names;
    std::vector<std::vector<Value>> arguments;
};

// Builds a call with two arguments to the plugin builtin of the given name. The operand combines
// an index into pluginCalls with the argument count, so the single reference appended below must
// be entry 0, and its minimum and maximum of 2 must admit the count.
Program PluginProgram(std::string name) {
    Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1},
                                        {OpCode::CallPlugin, MakeCallOperand(0, 2)}, {OpCode::Halt}},
                                       {Value::Integer(2), Value::Integer(40)});
    PluginBuiltinRef reference;
    reference.pluginId = "acme";
    reference.builtinName = std::move(name);
    reference.minimumArgumentCount = 2;
    reference.maximumArgumentCount = 2;
    program.pluginCalls.push_back(reference);
    return program;
}

TEST_F(VirtualMachine, PluginCallsGoThroughTheProvider) {
    SummingProvider provider;
    SetPluginBuiltinProvider(&provider);
    ExecutionContext context;
    // The plugin call is instruction 2, so a machine that recorded it would overwrite the 77.
    context.currentCallInstruction = 77;
    const ExecutionResult result = RunVerified(PluginProgram("AcmeSum"), context);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.result, Value::Integer(42));
    EXPECT_EQ(provider.arguments, (std::vector<std::vector<Value>>{{Value::Integer(2), Value::Integer(40)}}));
    EXPECT_EQ(context.currentCallInstruction, 77u);  // not recorded for plugin calls
}

// In each row the message starts with the name of the builtin and the result is Integer 0. The
// sandbox row does have a provider installed, which shows that the sandbox check comes before the
// provider is called.
TEST_F(VirtualMachine, PluginCallFailures) {
    SummingProvider summing;
    int world = 0;
    const struct {
        const char* name;
        IPluginBuiltinProvider* provider;
        bool sandbox;
        std::string builtin;
        std::string error;
    } kRows[] = {
        {"no provider", nullptr, false, "AcmeSum", "AcmeSum: " + Text(base::StringId::PluginNoLongerAvailable)},
        {"sandbox", &summing, true, "AcmeSum", "AcmeSum: not available in the sandbox"},
        {"plugin fails", &summing, false, "AcmeFail", "AcmeFail: boom"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SetPluginBuiltinProvider(row.provider);
        ExecutionContext context;
        // Never dereferenced by the machine: only its presence matters.
        if (row.sandbox) context.sandboxWorld = reinterpret_cast<sandbox::SimulatedDesktop*>(&world);
        const ExecutionResult result = RunVerified(PluginProgram(row.builtin), context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.result, Value::Integer(0));
    }
    // The provider is shared by all rows and its log is not reset, so a single name shows that
    // just the last row got as far as Invoke.
    EXPECT_EQ(summing.names, std::vector<std::string>{"AcmeFail"});  // the sandbox never asked the plugin
}

// Each pass: one counted call, Pop, Jump back: three instructions.
Program EndlessCounter() {
    // The Pop removes the call's result, which keeps the stack at the same depth from pass to
    // pass. The Halt is never reached, so a run ends through the step limit or a stop request.
    return HandBuiltProgram({CallOf(BuiltinId::UtilityGetTickCount, 0), {OpCode::Pop}, {OpCode::Jump, 0}, {OpCode::Halt}});
}

// The call is the first of every three instructions, so it runs as number 1, 4, 7 and so on, and
// the expected count is the limit divided by 3, rounded up. For 200000, 66666 full passes use
// 199998 instructions and one more call fits, making 66667.
TEST_F(VirtualMachine, StepLimitEndsTheRunAfterExactlyThatManyInstructions) {
    const ReplacementTable table = ReplacementTable().With(BuiltinId::UtilityGetTickCount, &RecordAndSum);
    const struct {
        std::uint32_t limit;
        std::size_t calls;
    } kRows[] = {{1, 1}, {3, 1}, {4, 2}, {300, 100}, {301, 101}, {200000, 66667}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.limit);
        // The log grows across runs, so it has to be emptied for the count of this row to be
        // right.
        g_calls = {};
        ExecutionContext context;
        context.replacementBuiltinTable = table.Rows();
        context.stepLimit = row.limit;
        const ExecutionResult result = RunVerified(EndlessCounter(), context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, Text(base::StringId::RunStepLimitExceeded));
        EXPECT_EQ(result.error, "the run went on too long and was stopped; a repeat that never ends is the usual cause");
        // Tells this ending apart from other failed runs without comparing message text.
        EXPECT_TRUE(context.stepLimitReached);
        EXPECT_EQ(g_calls.arguments.size(), row.calls);
    }
}

// The program executes two instructions, Halt included. A limit of 2 is therefore just enough, 0
// means no limit, and with 1 the run ends before the Halt.
TEST_F(VirtualMachine, StepLimitThatIsNotExceededChangesNothing) {
    const Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(3)});
    for (const std::uint32_t limit : {0u, 2u, 3u}) {
        SCOPED_TRACE(limit);
        ExecutionContext context;
        context.stepLimit = limit;
        const ExecutionResult result = RunVerified(program, context);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.result, Value::Integer(3));
        EXPECT_FALSE(context.stepLimitReached);
    }
    ExecutionContext context;
    context.stepLimit = 1;
    EXPECT_FALSE(RunVerified(program, context).ok);
    EXPECT_TRUE(context.stepLimitReached);
}

// The stop token is checked before each instruction. A request made before the run lets no call
// through, and one made inside a handler takes effect once that call has returned.
TEST_F(VirtualMachine, StopRequestEndsTheRunBetweenInstructions) {
    const ReplacementTable table = ReplacementTable().With(BuiltinId::UtilityGetTickCount, &RecordAndSum);
    {
        SCOPED_TRACE("requested before the run");
        std::stop_source source;
        source.request_stop();
        ExecutionContext context;
        context.replacementBuiltinTable = table.Rows();
        context.stopToken = source.get_token();
        const ExecutionResult result = RunVerified(EndlessCounter(), context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "execution cancelled");
        EXPECT_TRUE(g_calls.arguments.empty());
        // A cancelled run must not look like one that ran out of steps.
        EXPECT_FALSE(context.stepLimitReached);
    }
    {
        SCOPED_TRACE("requested during a builtin call");
        g_calls = {};
        std::stop_source source;
        // The handler requests a stop on this source during its first call. The source outlives
        // the run because both belong to this block.
        g_calls.stopDuringCall = &source;
        ExecutionContext context;
        context.replacementBuiltinTable = table.Rows();
        context.stopToken = source.get_token();
        const ExecutionResult result = RunVerified(EndlessCounter(), context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, Text(base::StringId::ExecutionCancelled));
        EXPECT_EQ(result.result, Value::Integer(0));
        EXPECT_EQ(g_calls.arguments.size(), 1u);  // the call finished; the next instruction did not run
    }
    {
        SCOPED_TRACE("an empty token never stops");
        // Also drops the pointer to the previous block's stop_source, which no longer exists.
        // RecordAndSum would otherwise call request_stop through it.
        g_calls = {};
        ExecutionContext context;
        // A default stop_token can never report a stop, so the limit is what ends this endless
        // program.
        context.stepLimit = 30;
        context.replacementBuiltinTable = table.Rows();
        EXPECT_EQ(RunVerified(EndlessCounter(), context).error, Text(base::StringId::RunStepLimitExceeded));
    }
}

TEST_F(VirtualMachine, AnOpcodeBeyondTheTableEndsTheRun) {
    // The verifier refuses these programs; the machine still must not carry on if one reaches it.
    for (const std::uint8_t code : {std::uint8_t{29}, std::uint8_t{200}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(code));
        // The push of 1 comes first so that a result taken from the stack would show up as Integer
        // 1 rather than the expected Integer 0.
        const Program program = HandBuiltProgram({{OpCode::PushConst, 0}, Instruction::Raw(code, 0), {OpCode::Halt}},
                                                 {Value::Integer(1)});
        ExecutionContext context;
        ExecutionResult result;
        ExecuteProgram(result, program, context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, Text(base::StringId::ScriptFailedSafetyCheck));
        EXPECT_EQ(result.result, Value::Integer(0));
    }
}

TEST_F(VirtualMachine, ARunawayTextEndsTheRunInsteadOfExhaustingMemory) {
    // x = "ab"; repeat { x = x + x }: stops at the join that would pass the limit.
    const Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 0},
                                              {OpCode::LoadLocal, 0}, {OpCode::LoadLocal, 0}, {OpCode::Add},
                                              {OpCode::StoreLocal, 0}, {OpCode::Jump, 2}, {OpCode::Halt}},
                                             {Value::Text(u"ab")}, 1);
    // The text doubles on each pass, from 2 to 4 to 8 characters, and the loop has no exit. No
    // step limit or stop token is set here, so the length check has to end the run.
    const ExecutionResult result = RunVerified(program);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, Text(base::StringId::RunTextTooLong));
    EXPECT_EQ(result.result, Value::Integer(0));
}

#ifdef VN_VM_CHECKED
// Compiled just for builds that define VN_VM_CHECKED. Each program breaks one rule, such as
// popping an empty stack, jumping to index 9 of two instructions or reaching Halt with two values,
// and the process must die with the check's message.
TEST_F(VirtualMachine, CheckedModeStopsAnUnverifiedProgramAtTheFirstBreach) {
    // This style starts the test binary afresh for the child process instead of continuing from a
    // fork, which is more dependable when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        Program program;
    } kRows[] = {
        {"underflow", HandBuiltProgram({{OpCode::Pop}, {OpCode::Halt}})},
        {"constant index", HandBuiltProgram({{OpCode::PushConst, 3}, {OpCode::Halt}})},
        {"local index", HandBuiltProgram({{OpCode::LoadLocal, 0}, {OpCode::Halt}})},
        {"jump target", HandBuiltProgram({{OpCode::Jump, 9}, {OpCode::Halt}})},
        {"builtin index", HandBuiltProgram({{OpCode::CallBuiltin, MakeCallOperand(417, 0)}, {OpCode::Halt}})},
        {"plugin index", HandBuiltProgram({{OpCode::CallPlugin, MakeCallOperand(0, 0)}, {OpCode::Halt}})},
        {"arguments beyond the stack",
         HandBuiltProgram({{OpCode::CallBuiltin, MakeCallOperand(static_cast<std::uint16_t>(BuiltinId::MathPow), 2)},
                           {OpCode::Halt}})},
        {"two values at Halt", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 0}, {OpCode::Halt}},
                                                {Value::Integer(1)})},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The block runs in a child process, so its death leaves the test itself running and the
        // next row can follow.
        EXPECT_DEATH(
            {
                ExecutionContext context;
                ExecutionResult result;
                ExecuteProgram(result, row.program, context);
            },
            "virtual machine check failed");
    }
    Program overflow;
    overflow.constants.push_back(Value::Integer(1));
    // Pushes the same valid constant 257 times without a Pop, so the depth of the stack is the one
    // thing that can break a rule before the Halt.
    for (int i = 0; i < 257; ++i) overflow.instructions.push_back({OpCode::PushConst, 0});
    overflow.instructions.push_back({OpCode::Halt});
    EXPECT_DEATH(
        {
            ExecutionContext context;
            ExecutionResult result;
            ExecuteProgram(result, overflow, context);
        },
        "virtual machine check failed");
}
#endif

// ---------------------------------------------------------------------------------------------------
// Programs written by the macro recorder.

std::shared_ptr<const config::Settings> g_settings;
// The settings source is installed as a plain function pointer, so the settings it hands out have
// to live in a global.
std::shared_ptr<const config::Settings> TestSettings() { return g_settings; }

// Makes a new Settings object on each call and stores it before installing the source, so the
// source has the new values from its first use. TearDown removes the source again.
void UseReplaySettings(std::uint32_t speed, std::uint32_t interval) {
    auto settings = std::make_shared<config::Settings>();
    settings->general.macro_replay_speed_percent = speed;
    settings->general.macro_replay_move_step_interval = interval;
    g_settings = settings;
    SetScriptSettingsSource(&TestSettings);
}

// Replaces the builtins that the recorded programs below call, so no test sleeps or moves the real
// mouse and each call that gets through is logged.
ReplacementTable ReplayTable() {
    return ReplacementTable()
        .With(BuiltinId::UtilityWait, &RecordAndSum)
        .With(BuiltinId::MouseMoveTo, &RecordAndSum)
        .With(BuiltinId::UtilityGetTickCount, &RecordAndSum);
}

Program WaitProgram(std::int64_t waitMs, bool recorded) {
    Program program =
        HandBuiltProgram({{OpCode::PushConst, 0}, CallOf(BuiltinId::UtilityWait, 1), {OpCode::Halt}}, {Value::Integer(waitMs)});
    // This flag is what subjects a program to the replay settings. Without it the wait reaches the
    // handler unchanged.
    program.generatedByMacroRecorder = recorded;
    return program;
}

// The expected wait is the original times 100 divided by the speed, cut toward zero: 1000 at speed
// 300 gives 333. At speed 5 the factor is 20, so a tenth of the maximum would reach twice the
// maximum and is held there. Half speed-up of the maximum is representable, although multiplying
// by 100 first would not fit in 64 bits.
TEST_F(VirtualMachine, ReplayedWaitsFollowTheReplaySpeed) {
    const ReplacementTable table = ReplayTable();
    const struct {
        const char* name;
        bool hasSettings;
        std::uint32_t speed;
        std::int64_t waitMs;
        bool recorded;
        bool sandbox;
        std::int64_t expected;
    } kRows[] = {
        {"speed 200 halves", true, 200, 1000, true, false, 500},
        {"speed 50 doubles", true, 50, 1000, true, false, 2000},
        {"speed 0 counts as 1", true, 0, 1000, true, false, 100000},
        {"truncates toward zero", true, 300, 1000, true, false, 333},
        {"negative waits too", true, 300, -1000, true, false, -333},
        {"no settings: speed 100", false, 0, 1000, true, false, 1000},
        {"not a recorded macro", true, 200, 1000, false, false, 1000},
        {"dry run bypasses the hook", true, 200, 1000, true, true, 1000},
        {"saturates instead of overflowing", true, 5, kMax / 10, true, false, kMax},
        {"saturates below", true, 1, kMin, true, false, kMin},
        {"large but representable", true, 200, kMax, true, false, kMax / 2},
    };
    int world = 0;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        g_calls = {};
        if (row.hasSettings)
            UseReplaySettings(row.speed, 1);
        else
            SetScriptSettingsSource(nullptr);
        // A sandboxed run keeps its original waits even for a recorded program with settings in
        // place.
        ExecutionContext context;
        context.replacementBuiltinTable = table.Rows();
        if (row.sandbox) context.sandboxWorld = reinterpret_cast<sandbox::SimulatedDesktop*>(&world);
        EXPECT_TRUE(RunVerified(WaitProgram(row.waitMs, row.recorded), context).ok);
        ASSERT_EQ(g_calls.arguments.size(), 1u);
        // The handler sees the scaled wait, still as an Integer, and the wait is replaced by one
        // call rather than split into several.
        EXPECT_EQ(g_calls.arguments[0], std::vector<Value>{Value::Integer(row.expected)});
    }
}

// Tests the arithmetic without the machine. 92233720368547759, one more than a hundredth of the
// maximum, is the smallest wait that saturates at speed 1. At speed 4294967295 the exact quotient
// for the maximum lies just below 214748364850 and is cut to 214748364849, so neither rounding nor
// double arithmetic would do.
TEST_F(VirtualMachine, ScaleReplayWait) {
    const struct {
        std::int64_t waitMs;
        std::uint32_t speed;
        std::int64_t expected;
    } kRows[] = {
        {1000, 100, 1000}, {1000, 200, 500},  {1, 3, 33},           {-1, 3, -33},
        {kMax, 100, kMax}, {kMax, 99, kMax},  {kMin, 100, kMin},    {kMin, 99, kMin},
        {kMax, 0, kMax},   {kMin, 0, kMin},   {kMax / 100 + 1, 1, kMax}, {kMax, 4294967295u, 214748364849},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.waitMs << " at " << row.speed);
        EXPECT_EQ(ScaleReplayWait(row.waitMs, row.speed), row.expected);
    }
}

// Five consecutive moves, then an unrelated call.
Program MoveProgram(bool recorded) {
    Program program;
    program.constants = {Value::Integer(0), Value::Integer(1), Value::Integer(2), Value::Integer(3), Value::Integer(4)};
    // Constant i holds Integer i, so each move carries its own number as both coordinates and the
    // log shows which moves took place.
    for (std::uint32_t i = 0; i < 5; ++i) {
        program.instructions.push_back({OpCode::PushConst, i});
        program.instructions.push_back({OpCode::PushConst, i});
        program.instructions.push_back(CallOf(BuiltinId::MouseMoveTo, 2));
        program.instructions.push_back({OpCode::Pop});
    }
    // Ends the run of moves with a different call, which makes move 4 the last of its group. Its
    // result is the value left for Halt.
    program.instructions.push_back(CallOf(BuiltinId::UtilityGetTickCount, 0));
    program.instructions.push_back({OpCode::Halt});
    program.generatedByMacroRecorder = recorded;
    return program;
}

// A move is carried out when the counter is a multiple of the interval, and the last move before a
// different call is carried out regardless, so the pointer ends in the right place. With interval
// 3 the counters 0 to 4 let moves 0 and 3 through, and move 4 goes as the last. Starting from
// counter 1 with interval 2, moves 1 and 3 meet counters 2 and 4, and move 4 is again the last.
TEST_F(VirtualMachine, ReplayedMovesAreThinned) {
    const ReplacementTable table = ReplayTable();
    const struct {
        const char* name;
        std::uint32_t interval;
        std::int32_t counterBefore;
        bool recorded;
        std::vector<std::int64_t> moved;
        std::int32_t counterAfter;
    } kRows[] = {
        {"interval 3", 3, 0, true, {0, 3, 4}, 5},
        {"interval 1 moves every time", 1, 0, true, {0, 1, 2, 3, 4}, 5},
        {"interval 0 counts as 1", 0, 0, true, {0, 1, 2, 3, 4}, 5},
        {"interval 2 from counter 1", 2, 1, true, {1, 3, 4}, 6},
        {"the counter wraps as unsigned", 2, -1, true, {1, 3, 4}, 4},
        {"not a recorded macro", 3, 0, false, {0, 1, 2, 3, 4}, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        g_calls = {};
        UseReplaySettings(100, row.interval);
        ExecutionContext context;
        context.replacementBuiltinTable = table.Rows();
        // The counter lives in the context, so a run carries on from whatever value it finds
        // there.
        context.mouseMoveCount = row.counterBefore;
        const ExecutionResult result = RunVerified(MoveProgram(row.recorded), context);
        EXPECT_TRUE(result.ok);
        std::vector<std::int64_t> moved;
        // The final tick-count call logs an empty argument list, so counting just entries with two
        // arguments leaves the moves.
        for (const auto& args : g_calls.arguments)
            if (args.size() == 2) moved.push_back(args[0].AsInteger());
        EXPECT_EQ(moved, row.moved);
        // Skipped moves advance the counter as well: five moves add 5, from -1 to 4 in the
        // wrapping row. A program not marked as recorded leaves it alone.
        EXPECT_EQ(context.mouseMoveCount, row.counterAfter);
    }
}

// A skipped move must still push a result, or the instructions after it would find the stack one
// value short. The first and third results are taken off the stack, so Halt returns that of the
// second, skipped move.
TEST_F(VirtualMachine, SkippedMovesSucceedWithTrue) {
    const ReplacementTable table = ReplayTable();
    UseReplaySettings(100, 5);
    Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 0},
                                        CallOf(BuiltinId::MouseMoveTo, 2), {OpCode::StoreLocal, 0},  // counter 0: moves
                                        {OpCode::PushConst, 0}, {OpCode::PushConst, 0},
                                        CallOf(BuiltinId::MouseMoveTo, 2),                          // counter 1: skipped
                                        {OpCode::PushConst, 0}, {OpCode::PushConst, 0},
                                        CallOf(BuiltinId::MouseMoveTo, 2), {OpCode::Pop},           // last: moves
                                        {OpCode::Halt}},
                                       {Value::Integer(1)}, 1);
    program.generatedByMacroRecorder = true;
    ExecutionContext context;
    context.replacementBuiltinTable = table.Rows();
    const ExecutionResult result = RunVerified(program, context);
    EXPECT_TRUE(result.ok);
    // The recording handler would have returned Real 2.0 for the arguments 1 and 1, so a Bool
    // shows that this value came from the skip.
    EXPECT_EQ(result.result, Value::Bool(true));
    // Three move calls stand in the program and the handler saw two: the first at counter 0 and
    // the last of the group.
    EXPECT_EQ(g_calls.arguments.size(), 2u);
}

}  // namespace
}  // namespace vn::scripting
