// The portable rules of the Shell builtins: splitting a Run-box command, decoding what a console
// program printed, choosing a Store app, and the argument refusals, checked in the order the builtins
// make them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Shell/ConsoleOutput.h"
#include "Builtins/Shell/ProgramPath.h"
#include "Builtins/Shell/ShellPlatform.h"
#include "Builtins/Shell/StoreAppChoice.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;

// Pins the Shell rules with tables, replacing what depends on the system by plain functions passed
// as pointers: a file probe, a code page converter and text comparisons. The later tests call the
// builtins themselves and look at the refusal given or at what stays in the execution context.
// This probe knows a single path with spaces, so a command equal to it is taken whole, while the
// same path followed by /x is split at its first space.
bool OnlyToolWithSpacesExists(std::u16string_view path) { return path == u"C:\\Program Files\\Tool\\tool.exe"; }

// A command that exists as a file is the program as a whole. Otherwise an opening quote runs to
// the next quote of the same kind, or to the end if there is none, and an unquoted program ends at
// the first space. Spaces before the program and before the arguments are dropped, but a leading
// tab and trailing spaces stay.
TEST(ResolveProgramPath, SplitsLikeTheRunBox) {
    const struct {
        std::u16string_view command;
        std::u16string_view program;
        std::u16string_view arguments;
    } kRows[] = {
        {u"C:\\Program Files\\Tool\\tool.exe", u"C:\\Program Files\\Tool\\tool.exe", u""},
        {u"C:\\Program Files\\Tool\\tool.exe /x", u"C:\\Program", u"Files\\Tool\\tool.exe /x"},
        {u"\"C:\\Program Files\\Tool\\tool.exe\"   /x  ", u"C:\\Program Files\\Tool\\tool.exe", u"/x  "},
        {u"'C:\\Program Files\\a.exe' b", u"C:\\Program Files\\a.exe", u"b"},
        {u"   notepad    file.txt", u"notepad", u"file.txt"},
        {u"\"unclosed path with spaces", u"unclosed path with spaces", u""},
        {u"'mixed\" quote", u"mixed\" quote", u""},
        {u"\ttab first", u"\ttab", u"first"},
        {u"notepad", u"notepad", u""},
        {u"    ", u"", u""},
        {u"", u"", u""},
        {u"\"\" args", u"", u"args"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.command));
        // Both outputs start with old text to show that they are overwritten even when the result
        // is empty.
        std::u16string program = u"stale";
        std::u16string arguments = u"stale";
        ResolveProgramPath(row.command, program, arguments, &OnlyToolWithSpacesExists);
        EXPECT_EQ(program, row.program);
        EXPECT_EQ(arguments, row.arguments);
    }
}

// A stand-in code page: 1 converts each byte to the character of the same value, anything else fails.
std::optional<std::u16string> LatinOneOnly(std::uint32_t codePage, std::string_view bytes) {
    // The failure lets the rows with code page 7 reach the last resort, replacement characters.
    if (codePage != 1) return std::nullopt;
    std::u16string text;
    // Without the cast, a byte such as 0x82 would be sign-extended to 0xFF82 where char is signed.
    for (const char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
    return text;
}

// A leading UTF-8 mark is dropped first, whichever decoding follows. E2 82 is the start of a
// three-byte character: in truncated output it is taken as cut off and dropped, giving ab, but in
// complete output it makes the text invalid UTF-8, so the code page decodes all of it.
TEST(DecodeConsoleOutput, PrefersUtf8ThenTheCodePageThenReplacementCharacters) {
    const struct {
        const char* name;
        // The literal a\xFF is kept apart from the b after it, because a hex escape would take the
        // b as a further digit.
        std::string bytes;
        std::uint32_t codePage;
        bool truncated;
        std::u16string expected;
    } kRows[] = {
        {"plain UTF-8", "caf\xC3\xA9\r\n", 1, false, u"caf\u00E9\r\n"},
        {"mark dropped", "\xEF\xBB\xBFhi", 1, false, u"hi"},
        {"only a mark", "\xEF\xBB\xBF", 1, false, u""},
        {"nothing", "", 1, false, u""},
        {"cut character dropped when truncated", "ab\xE2\x82", 1, true, u"ab"},
        {"cut character, not truncated: code page", "ab\xE2\x82", 1, false, u"ab\u00E2\u0082"},
        {"OEM bytes", "\x82t\x82", 1, false, u"\u0082t\u0082"},
        {"mark dropped before the code page too", "\xEF\xBB\xBF\x82", 1, false, u"\u0082"},
        {"undecodable: replacement characters", "a\xFF" "b", 7, false, u"a\uFFFDb"},
        {"a lone invalid byte truncated is never cut to nothing", "\xFF", 7, true, u"\uFFFD"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeConsoleOutput(row.bytes, row.codePage, row.truncated, &LatinOneOnly), row.expected);
    }
}

bool AsciiFoldEquals(std::u16string_view a, std::u16string_view b) {
    // Equal lengths keep the index within both texts below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

bool AsciiFoldContains(std::u16string_view text, std::u16string_view part) {
    // Adding on the left avoids text.size() - part.size(), which would wrap round for a part
    // longer than the text. An empty part is found at once, so the row with an empty text and no
    // app needs a rule in ChooseStoreApp itself.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (AsciiFoldEquals(text.substr(i, part.size()), part)) return true;
    return false;
}

// The family is the part of the id before the exclamation mark, and an id without one is never
// chosen, even if its text matches exactly. Each kind of match is tried on the whole list before
// the next: calc picks the fourth app by its display name, although the family of the first
// already contains calc.
TEST(ChooseStoreApp, FamilyThenDisplayNameThenContainingFamily) {
    const StoreAppTextRules rules{&AsciiFoldEquals, &AsciiFoldEquals, &AsciiFoldContains};
    // The order matters: weaker matches stand before stronger ones, so a single pass that took the
    // first match of any kind would fail.
    const std::vector<StoreAppRow> apps = {
        {u"Contoso.CalcPro_abc!App", u"Calculator Pro"},
        {u"NoBangHere", u"Calculator"},
        {u"Vendor.Other_123!Main", u"Calculator"},
        {u"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", u"Calc"},
        {u"calculator!App", u"Something"},
    };
    const struct {
        std::u16string_view text;
        std::optional<std::u16string> expected;
    } kRows[] = {
        {u"CALCULATOR", u"calculator!App"},               // exact family wins over an earlier display name
        {u"calc", u"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},  // display name beats earlier containing
        {u"calcpro", u"Contoso.CalcPro_abc!App"},         // containing family, first one
        {u"windowscalc", u"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
        {u"NoBangHere", std::nullopt},                    // not an app
        {u"", std::nullopt},
        {u"absent", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(ChooseStoreApp(apps, row.text, rules), row.expected);
    }
}

// The first row breaks two rules, style 4 and verb 7, and must be refused for the style. A verb
// may be a number or a text, but a Real or Bool is refused even where its value would fit. Process
// 2^32, whose low 32 bits are 0, is refused like 0 and not cut to 32 bits. The rows without a
// message id are answers and not refusals.
TEST(ShellBuiltins, RefuseTheirArgumentsInOrder) {
    RunBuiltinRows<StringId::ArgumentWrongType>({
        {"style before verb", &Bi_ShellRunProgram, {T(u"x"), T(u""), I(7), I(4), B(false)}, std::nullopt,
         StringId::ShellWindowStyleInvalid},
        {"negative style", &Bi_ShellRunProgram, {T(u"x"), T(u""), I(0), I(-1), B(false)}, std::nullopt,
         StringId::ShellWindowStyleInvalid},
        {"verb 7", &Bi_ShellRunProgram, {T(u"x"), T(u""), I(7), I(0), B(false)}, std::nullopt, StringId::ShellVerbInvalid},
        {"verb -1", &Bi_ShellRunProgram, {T(u"x"), T(u""), I(-1), I(0), B(false)}, std::nullopt, StringId::ShellVerbInvalid},
        {"Real verb", &Bi_ShellRunProgram, {T(u"x"), T(u""), R(1.0), I(0), B(false)}, std::nullopt, StringId::ShellVerbInvalid},
        {"Bool verb", &Bi_ShellRunProgram, {T(u"x"), T(u""), B(true), I(0), B(false)}, std::nullopt, StringId::ShellVerbInvalid},
        {"text verb accepted", &Bi_ShellRunProgram, {T(u"x"), T(u""), T(u""), I(3), B(false)}, B(false)},
        {"negative capture time-out", &Bi_ShellRunAndGetOutput, {T(u"x"), I(-1)}, std::nullopt,
         StringId::RunAndGetOutputTimeoutNegative},
        {"bad pattern", &Bi_ShellEnumerateProcessIdsByExecutableRegex, {T(u"(")}, std::nullopt,
         StringId::ProcessRegexInvalid},
        {"process 0", &Bi_ShellTerminateProcess, {I(0)}, std::nullopt, StringId::ProcessIdNotPositive},
        {"process -5", &Bi_ShellTerminateProcess, {I(-5)}, std::nullopt, StringId::ProcessIdNotPositive},
        {"process 2^32", &Bi_ShellTerminateProcess, {I(4'294'967'296)}, std::nullopt, StringId::ProcessIdNotPositive},
        {"own process", &Bi_ShellTerminateProcess, {I(static_cast<std::int64_t>(CurrentProcessId()))}, std::nullopt,
         StringId::ProcessIdIsOwnProcess},
        {"System process", &Bi_ShellTerminateProcess, {I(4)}, std::nullopt, StringId::ProcessIdIsSystemProcess},
        {"folder 22", &Bi_ShellGetKnownFolder, {I(22)}, std::nullopt, StringId::KnownFolderInvalid},
        {"folder -1", &Bi_ShellGetKnownFolder, {I(-1)}, std::nullopt, StringId::KnownFolderInvalid},
        {"path of 0", &Bi_ShellGetProcessExecutablePath, {I(0)}, T(u"")},
        {"index -1", &Bi_ShellGetEnumeratedProcessIdAt, {I(-1)}, I(0)},
        {"no exit code yet", &Bi_ShellGetLastExitCode, {}, I(-1)},
        {"empty Store app", &Bi_ShellRunStoreApp, {T(u"")}, B(false)},
    });
}

// The pattern has to be checked before the list in the context is replaced, so a script can go on
// reading the earlier result.
TEST(ShellBuiltins, AnInvalidPatternKeepsThePreviousList) {
    ExecutionContext context;
    context.enumeratedProcessIds = {11, 22};
    EXPECT_FALSE(CallBuiltin(&Bi_ShellEnumerateProcessIdsByExecutableRegex, {T(u"[")}, context).value);
    EXPECT_EQ(CallBuiltin(&Bi_ShellGetEnumeratedProcessIdAt, {I(1)}, context).value, I(22));
    // Index 2 equals the count and is already out of range, which answers 0.
    EXPECT_EQ(CallBuiltin(&Bi_ShellGetEnumeratedProcessIdAt, {I(2)}, context).value, I(0));
}

TEST(ShellBuiltins, WaitingForAFailedStartLeavesNoExitCode) {
    ExecutionContext context;
    // A code other than -1 tells an untouched value from a reset one.
    context.lastExitCode = 5;
    (void)CallBuiltin(&Bi_ShellRunProgram, {T(u"Z:\\absent\\nothing.exe"), T(u""), I(0), I(0), B(false)}, context);
    EXPECT_EQ(context.lastExitCode, 5) << "no wait: untouched";
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(u"Z:\\absent\\nothing.exe"), T(u""), I(0), I(0), B(true)}, context).value,
              B(false));
    // A call that waits resets the code even when the start fails; otherwise the script would read
    // the 5 of an earlier program as the result of this one.
    EXPECT_EQ(context.lastExitCode, -1);
}

}  // namespace
}  // namespace vn::scripting
