/*
 * Checks how a script diagnostic, a code with a line number and a list of argument texts, becomes
 * a sentence for the user. The first test looks up the message behind a code, and the other two
 * run whole diagnostics through the formatters. Arguments fill a message's placeholders by
 * position, so a code, its string id, its placeholder count and its argument order have to change
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Scripting/Diagnostic.h"

namespace vn::scripting {
namespace {

TEST(Diagnostic, EveryCodeHasItsMessage) {
    // The rows for 0, 10, 44 and 65535 are codes without a message of their own. They fall back to
    // string 455 with no placeholders, the same result as code 40.
    const struct {
        std::uint16_t code;
        unsigned stringId;
        unsigned placeholders;
    } kRows[] = {
        {1, 432, 1},  {2, 433, 0},  {3, 434, 1},  {4, 435, 0},  {5, 436, 1},  {6, 438, 4},  {7, 439, 1},
        {8, 440, 2},  {9, 844, 1},  {20, 441, 1}, {21, 442, 0}, {22, 443, 0}, {23, 444, 0}, {24, 445, 1},
        {25, 446, 1}, {26, 447, 1}, {27, 448, 1}, {28, 449, 1}, {29, 450, 1}, {30, 451, 1}, {31, 452, 2},
        {32, 453, 1}, {33, 454, 0}, {34, 475, 1}, {35, 476, 2}, {36, 477, 1}, {37, 478, 2}, {38, 479, 2},
        {39, 480, 1}, {40, 455, 0}, {41, 697, 1}, {42, 850, 0}, {43, 851, 0}, {0, 455, 0},  {10, 455, 0},
        {44, 455, 0}, {65535, 455, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.code);
        Diagnostic diagnostic;
        diagnostic.code = row.code;
        const DiagnosticMessage message = DiagnosticText(diagnostic);
        EXPECT_EQ(static_cast<unsigned>(message.stringId), row.stringId);
        EXPECT_EQ(message.placeholders, row.placeholders);
        EXPECT_FALSE(message.englishText.empty());
    }
}

TEST(Diagnostic, FormatsInEnglish) {
    const struct {
        Diagnostic diagnostic;
        std::string expected;
    } kRows[] = {
        {{DiagnosticCode::ExpectedToken, 3, 7, {"';'"}}, "Line 3: Expected ';' here."},
        {{DiagnosticCode::ExpectedToken, 0, 0, {"';'"}}, "Expected ';' here."},
        {{DiagnosticCode::ArgumentCount, 2, 1, {"WindowClose", "2", "1", "1"}},
         "Line 2: Wrong number of arguments for \"WindowClose\": given 2, it takes 1."},
        {{DiagnosticCode::ArgumentCount, 2, 1, {"WindowClose", "2", "1", "3"}},
         "Line 2: Wrong number of arguments for \"WindowClose\": given 2, it takes 1 to 3."},
        {{DiagnosticCode::ArgumentCount, 1, 1, {"WindowClose", "2", "1"}},
         "Line 1: Wrong number of arguments for \"WindowClose\": given 2, it takes 1 to ."},
        {{DiagnosticCode::PluginNotRunning, 4, 1, {"AcmeBeep"}},
         "Line 4: \"AcmeBeep\" comes from the plugin , which isn't running right now."},
        {{DiagnosticCode::StepUnknownOp, 0, 0, {"s1", "fly", "ignored"}},
         "Step s1 has an op this version doesn't know: \"fly\"."},
        {{DiagnosticCode::StepsEmpty, 0, 0, {"ignored"}}, "There are no steps."},
        {{DiagnosticCode::FailedSafetyCheck, 5, 0, {}},
         "Line 5: The script compiled but failed the engine's safety check. This is a problem in Vantrel, not "
         "in the script."},
        {{DiagnosticCode::UnexpectedCharacter, 12, 3, {"\xC3\xA9"}}, "Line 12: Unexpected character \"\xC3\xA9\"."},
        {{DiagnosticCode::UnknownFunction, 1, 1, {"50% %1"}}, "Line 1: There's no function called \"50% %1\"."},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(FormatDiagnosticWithLine(row.diagnostic), row.expected);
    }
}

TEST(Diagnostic, UnknownCodeFormatsAsSafetyCheckFailure) {
    Diagnostic diagnostic;
    diagnostic.code = 999;
    // The fallback text has no placeholder, so this argument must leave no trace in the result.
    diagnostic.arguments = {"x"};
    EXPECT_EQ(base::Utf16ToUtf8(FormatDiagnostic(diagnostic)),
              "The script compiled but failed the engine's safety check. This is a problem in Vantrel, not in the "
              "script.");
}

}  // namespace
}  // namespace vn::scripting
