// The File builtins' Windows facts under Wine: the status of invalid and unreachable paths, strict UTF-8
// against the system's converter, the legacy code page for real, version resources, RTF in a double-byte
// code page, attributes kept by FileEditText, and a replacement that fails part-way.
#include <windows.h>

#include <gtest/gtest.h>

#include "Base/Win32/WideText.h"
#include "Builtins/File/FileOperations.h"
#include "Builtins/File/FileTestSupport.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/CodePages.h"
#include "Builtins/String/RichTextToPlainText.h"
#include "Builtins/String/StrictUtf8.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Win32/AtomicFileWriter.h"

namespace vn::scripting {
namespace {

using base::StringId;
using testing::B;
using testing::T;

// An illegal name, a path below a file and a path below a missing folder all count as nothing
// there, not as errors. NUL does exist but is neither file nor folder.
TEST(FileOperationsWin32, StatusOfInvalidAndUnreachablePaths) {
    const testing::TemporaryFolder folder;
    folder.Write("file.txt", "x");
    EXPECT_EQ(QueryPathStatus(folder.Path("a<b>.txt")), PathStatus::NotFound);
    EXPECT_EQ(QueryPathStatus(folder.Path("file.txt\\inner")), PathStatus::NotFound);
    EXPECT_EQ(QueryPathStatus(folder.Path("no\\inner")), PathStatus::NotFound);
    EXPECT_EQ(QueryPathStatus(u"NUL"), PathStatus::Other);
    // These system codes count as absence. Those of the next loop must not, or a path that could
    // not be examined would pass for a missing one.
    for (const std::uint32_t error : {2u, 3u, 53u, 64u, 123u, 161u, 267u}) EXPECT_TRUE(IsNotFoundError(error));
    for (const std::uint32_t error : {5u, 32u, 21u}) EXPECT_FALSE(IsNotFoundError(error));
}

TEST(StrictUtf8Win32, AgreesWithTheSystemConverter) {
    // Add no empty row: the converter returns 0 for a zero length as well as for invalid input, so
    // empty text would look refused.
    const std::string rows[] = {
        "plain",          "\xC3\xA9",         "\xC0\xAF",         "\xE0\x80\xAF",     "\xF0\x80\x80\xAF",
        "\xED\xA0\x80",   "\xED\x9F\xBF",     "\xEE\x80\x80",     "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xE2\x82",   "a\xC3",            "\x80",             "\xF0\x9F\x98\x80",
        "\xEF\xBF\xBF",   "\xC2\x80",         "\xC1\xBF",
    };
    for (const std::string& bytes : rows) {
        // Printed with escapes, because many rows are not valid UTF-8 and would garble the trace.
        SCOPED_TRACE(::testing::PrintToString(bytes));
        // MB_ERR_INVALID_CHARS makes the converter fail with 0; without it, bad bytes would be
        // replaced and every row would seem valid.
        const int system = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                 static_cast<int>(bytes.size()), nullptr, 0);
        EXPECT_EQ(IsStrictUtf8(bytes), system > 0);
    }
}

TEST(CodePagesWin32, LegacyPageRunsForReal) {
    // A condition of the environment: the rows that read E9 as U+00E9 through the legacy page
    // count on it.
    EXPECT_EQ(GetSystemAnsiCodePage(), 1252u);
    EXPECT_EQ(ConvertCodePageBytes(1252, "caf\xE9\x80", CodePageStrictness::Lenient), std::u16string(u"caf\u00E9\u20AC"));
    EXPECT_TRUE(IsValidCodePage(932));
    // The same byte opens a two-byte character in page 932 and is a whole character in 1252.
    EXPECT_TRUE(IsCodePageLeadByte(932, 0x82));
    EXPECT_FALSE(IsCodePageLeadByte(1252, 0x82));
}

TEST(CodePagesWin32, TextAppendedToALegacyFileReadsBackInAPlainReadWithItsPage) {
    const testing::TemporaryFolder folder;
    // E9 at the end is not valid UTF-8, so this is a legacy file. The appended letter has to
    // become the single byte E9 too; written as C3 A9 it would read back as two wrong characters.
    folder.Write("ansi.txt", "caf\xE9");
    const std::u16string path = folder.Path("ansi.txt");
    ASSERT_EQ(testing::CallBuiltin(&Bi_FileAppendText, {T(path), T(u" \u00E9")}).value, B(true));
    const std::string bytes = folder.Read("ansi.txt");
    wchar_t text[32] = {};
    // Decoded by the system directly, so a mistake shared by this area's own reader and writer
    // can't hide.
    const int units = ::MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), text, 32);
    // A failed conversion gives 0 units and so an empty string, which fails the comparison.
    EXPECT_EQ(std::wstring(text, units > 0 ? units : 0), L"caf\u00E9 \u00E9");
    // The system's best fit would make "a" of "ā": refused instead.
    EXPECT_FALSE(ConvertTextToCodePage(1252, u"\u0101"));
    EXPECT_EQ(ConvertTextToCodePage(1252, u"\u20AC\u00E9"), std::string("\x80\xE9"));
    // UTF-8 has room for the character that page 1252 refused.
    EXPECT_EQ(ConvertTextToCodePage(CP_UTF8, u"\u0101"), std::string("\xC4\x81"));
}

TEST(RtfToPlainTextWin32, DoubleByteCharacterFromTwoEscapes) {
    EXPECT_EQ(FindRtfAnsiCodePage(u"{\\rtf1\\ansi\\ansicpg932 x}"), 932u);
    // Each escape yields one byte, and 82 A0 is one character only when both are decoded together;
    // one at a time they could not give U+3042.
    EXPECT_EQ(RtfToPlainText(u"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}"), u"\u3042");
    EXPECT_EQ(FindRtfAnsiCodePage(std::string_view("{\\rtf1\\ansicpg932 \\'82\\'a0}")), 932u);
    // As the fallback of a Unicode escape the pair is dropped byte by byte.
    EXPECT_EQ(RtfToPlainText(u"{\\rtf1\\ansicpg932\\uc2\\u12354\\'82\\'a0x}"), u"\u3042x");
}

TEST(FileBuiltinsWin32, VersionsOfAProgramDiffer) {
    // The running test program serves as the sample, so its version resource must carry both
    // numbers. They differ in every part, which shows up a builtin that reads the wrong one.
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::u16string path = base::ToUtf16(self);
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileGetVersion, {T(path)}).value, T(u"1.2.3.4"));
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileGetProductVersion, {T(path)}).value, T(u"5.6.7.8"));
}

TEST(FileBuiltinsWin32, EditKeepsAttributesAndAFailedReplacementKeepsTheOldContent) {
    const testing::TemporaryFolder folder;
    testing::CapturedLines captured;
    const base::ScopedDiagnosticPrinter printer(captured);
    folder.Write("hidden.txt", "old");
    const std::wstring hidden = folder.Native("hidden.txt").wstring();
    // A file put in place by a rename brings its own attributes, so the hidden flag survives only
    // if the edit carries it over.
    ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileEditText, {T(folder.Path("hidden.txt")), T(u"new")}).value, B(true));
    EXPECT_EQ(folder.Read("hidden.txt"), "new");
    EXPECT_TRUE(::GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // A folder where the writer's temporary file would go makes the write fail before the rename.
    folder.Write("kept.txt", "old content");
    const std::u16string kept = folder.Path("kept.txt");
    // The handle serves only to learn the file's resolved path, from which the temporary name is
    // derived.
    HANDLE file = ::CreateFileW(folder.Native("kept.txt").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    wchar_t final[1024];
    const DWORD length = ::GetFinalPathNameByHandleW(file, final, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(file);
    ASSERT_GT(length, 0u);
    // This has to be the very name the next write will pick, made from the resolved path, the
    // process id and the counter's present value. So it is computed after the first edit, and no
    // other atomic write may come before the second.
    const std::u16string temporary = config::AtomicTemporaryName(base::ToUtf16(std::wstring_view(final, length)),
                                                                 ::GetCurrentProcessId(), config::PeekAtomicWriteCounter());
    // A directory can't be opened as the temporary file, so the write stops while "kept.txt" is
    // still untouched.
    ASSERT_TRUE(::CreateDirectoryW(base::ToWide(temporary).c_str(), nullptr));
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileEditText, {T(kept), T(u"new content")}).value, B(false));
    ::RemoveDirectoryW(base::ToWide(temporary).c_str());
    EXPECT_EQ(folder.Read("kept.txt"), "old content");
    // One line for both edits: the successful one stays silent and the failed one reports once.
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0], testing::FileLine(StringId::FileEditTextWriteFailed, kept));
}

TEST(FileBuiltinsWin32, MoveGivesTheNewLetterCaseInPlace) {
    const testing::TemporaryFolder folder;
    folder.Write("report.txt", "r");
    // On a file system that ignores letter case the target name already finds the source itself.
    // That must not count as a target in the way.
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileMove, {T(folder.Path("report.txt")), T(folder.Path("Report.txt")), B(false)})
                   .value,
              B(true));
    EXPECT_EQ(*testing::CallBuiltin(&Bi_FileRename, {T(folder.Path("Report.txt")), T(u"REPORT.txt")}).value, B(true));
    WIN32_FIND_DATAW found{};
    // The search returns the name as stored; opening the file would succeed in any letter case and
    // prove nothing.
    HANDLE search = ::FindFirstFileW(folder.Native("*.txt").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_EQ(std::wstring(found.cFileName), L"REPORT.txt");
}

}  // namespace
}  // namespace vn::scripting
