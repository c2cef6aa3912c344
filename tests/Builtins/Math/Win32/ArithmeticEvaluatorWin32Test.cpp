// The evaluator under Wine: the deepest refused texts read on a thread with a 256 KiB stack (the
// nesting limit, not the stack, bounds the recursion), and in the German locale of its ctest entry the
// builtin reads numbers with the system's separators.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "Builtins/Math/ArithmeticEvaluator.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/NumberText.h"

namespace vn::scripting {
namespace {

using testing::B;
using testing::CallBuiltin;
using testing::Describe;
using testing::T;

struct DeepWork {
    std::u16string text;
    ArithmeticResult result;
};

DWORD WINAPI EvaluateOnThread(void* argument) noexcept {
    auto& work = *static_cast<DeepWork*>(argument);
    work.result = EvaluateExpression(work.text, MakeInvariantNumberFormat());
    return 0;
}

TEST(ArithmeticEvaluatorWin32, DeepTextsFitInASmallStack) {
    for (const char16_t unit : {u'(', u'-'}) {
        DeepWork work{std::u16string(kMaxExpressionLength, unit), {}};
        SCOPED_TRACE(static_cast<char>(unit));
        // The size is the reservation, not the first commit: the whole thread gets 256 KiB.
        HANDLE thread = ::CreateThread(nullptr, 256 * 1024, &EvaluateOnThread, &work,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        ASSERT_NE(thread, nullptr) << ::GetLastError();
        EXPECT_EQ(::WaitForSingleObject(thread, 60'000), WAIT_OBJECT_0);
        ::CloseHandle(thread);
        EXPECT_EQ(work.result.error, ArithmeticError::TooDeep);
    }
}

TEST(EvaluatorInLocale, GermanNumbersWithTheSystemsSeparators) {
    const char* locale = std::getenv("VN_TEST_LOCALE");
    if (!locale || std::string_view(locale) != "de-DE") GTEST_SKIP() << "runs in the de-DE entry only";
    const struct {
        std::u16string_view text;
        bool invariant;
        std::string expected;
    } kRows[] = {
        {u"1.234,5", false, Describe({Value::Real(1234.5), {}})},
        {u"1.234,5 * 2", false, Describe({Value::Real(2469.0), {}})},
        {u"1.234,5", true, Describe({{}, "the expression isn't valid arithmetic (stopped at character 6)"})},
        {u"2.5", false, Describe({{}, "the expression isn't valid arithmetic (stopped at character 1)"})},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(Describe(CallBuiltin(&Bi_MathEvaluate, {T(row.text), B(row.invariant)})), row.expected);
    }
}

}  // namespace
}  // namespace vn::scripting
