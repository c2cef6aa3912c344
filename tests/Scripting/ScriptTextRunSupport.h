#pragma once
// Compile, verify and run script text in one step for the end-to-end tests. A few builtins that this
// build has only as interim rows are given small test handlers through a replacement table, so that
// scripts can call something real: MathAbs, MathMax, StringGetLength, StringRepeat and UtilityPrint
// (which hands its text to the context's print sink). Every other builtin keeps its runtime handler.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "FormDifferential.h"
#include "HandBuiltProgram.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/VirtualMachine.h"
#include "ScriptTextTestSupport.h"

namespace vn::scripting::test {

inline double AsNumber(const Value& value) {
    return value.IsReal() ? value.AsReal() : static_cast<double>(value.AsInteger());
}

inline BuiltinResult TestAbs(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (args[0].IsInteger()) {
        const std::int64_t v = args[0].AsInteger();
        result.value = Value::Integer(v < 0 ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v);
    } else {
        result.value = Value::Real(std::fabs(AsNumber(args[0])));
    }
    return result;
}

inline BuiltinResult TestMax(std::span<const Value> args, ExecutionContext&) {
    return BuiltinResult{AsNumber(args[0]) >= AsNumber(args[1]) ? args[0] : args[1], true, {}};
}

inline BuiltinResult TestLength(std::span<const Value> args, ExecutionContext&) {
    return BuiltinResult{Value::Integer(static_cast<std::int64_t>(args[0].AsText().size())), true, {}};
}

inline BuiltinResult TestRepeat(std::span<const Value> args, ExecutionContext&) {
    std::u16string text;
    for (std::int64_t i = 0; i < args[1].AsInteger() && i < 1000; ++i) text += args[0].AsText();
    return BuiltinResult{Value::Text(std::move(text)), true, {}};
}

inline BuiltinResult TestPrint(std::span<const Value> args, ExecutionContext& context) {
    if (context.printSink) context.printSink(args[0].IsText() ? args[0].AsText() : ValueToText(args[0]));
    return BuiltinResult{Value::Bool(true), true, {}};
}

inline const ReplacementTable& TestBuiltins() {
    static const ReplacementTable table = ReplacementTable()
                                              .With(BuiltinId::MathAbs, &TestAbs)
                                              .With(BuiltinId::MathMax, &TestMax)
                                              .With(BuiltinId::StringGetLength, &TestLength)
                                              .With(BuiltinId::StringRepeat, &TestRepeat)
                                              .With(BuiltinId::UtilityPrint, &TestPrint);
    return table;
}

struct TextRun {
    bool compiled = false;
    bool verified = false;
    std::vector<std::string> messages;  // the compiler's, then the verifier's
    std::vector<Diagnostic> diagnostics;
    ExecutionResult result;
    std::string printed;  // UTF-8, every UtilityPrint in order
    bool stepLimitReached = false;
};

// Runs with a step limit so that a wrong jump cannot hang a test.
inline TextRun RunText(std::string_view source, int mode = kScriptTextCallbackMode, std::uint32_t stepLimit = 10'000'000) {
    TextRun run;
    Program program;
    run.compiled = CompileScriptText(source, program, run.messages, &run.diagnostics, mode);
    if (!run.compiled) return run;
    run.verified = VerifyProgram(program, run.messages);
    if (!run.verified) return run;
    ExpectBothFormsAgree(program, kLightSweep);
    ExecutionContext context;
    context.replacementBuiltinTable = TestBuiltins().Rows();
    context.stepLimit = stepLimit;
    context.printSink = [&run](std::u16string_view text) { run.printed += base::Utf16ToUtf8(text); };
    ExecuteProgram(run.result, program, context);
    run.stepLimitReached = context.stepLimitReached;
    return run;
}

// "Integer 7", "Text abc", "Real 2.500000", "Bool true": the form of the script files' expectations.
inline std::string Describe(const Value& value) {
    static constexpr const char* kNames[] = {"Bool", "Integer", "Real", "Text", "Window", "Any"};
    return std::string(kNames[static_cast<int>(value.Type())]) + ' ' + base::Utf16ToUtf8(ValueToText(value));
}

}  // namespace vn::scripting::test
