// The File builtins on a real temporary folder: natively through the POSIX stand-in, under Wine through
// Win32. Each refusal is an answer with one System line; fault points stage the failures the platform
// gives too rarely.
#include <gtest/gtest.h>

#include "Builtins/File/FileFacts.h"
#include "Builtins/File/FileOperations.h"
#include "Builtins/File/FileTestSupport.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using base::StringId;
using testing::B;
using testing::I;
using testing::T;
using namespace std::string_literals;

// Gives each test its own temporary folder and collects the diagnostic lines the builtins print.
// Most checks come in pairs: Call gives the answer, then Lines takes what was printed, so a line
// left over from an earlier step makes a later comparison fail.
class FileBuiltins : public ::testing::Test {
protected:
    // For calls that must give a value. A script error is reported as a test failure with its
    // text, and an empty Value lets the test go on. Expected errors are therefore checked through
    // testing::CallBuiltin directly.
    Value Call(BuiltinHandler handler, std::vector<Value> args) {
        const auto outcome = testing::CallBuiltin(handler, std::move(args));
        EXPECT_TRUE(outcome.value) << outcome.error;
        return outcome.value.value_or(Value());
    }
    // The lines printed since the last call, taken.
    std::vector<std::u16string> Lines() { return std::exchange(captured_.lines, {}); }
    // A list of exactly one line, so comparing it with Lines() also proves that nothing else was
    // printed.
    std::vector<std::u16string> Line(StringId id, std::u16string_view first, std::u16string_view second = {}) {
        return {testing::FileLine(id, first, second)};
    }

    // The printer refers to captured_, so it is declared after it and destroyed before it.
    testing::TemporaryFolder folder_;
    testing::CapturedLines captured_;
    base::ScopedDiagnosticPrinter printer_{captured_};
};

TEST_F(FileBuiltins, QueryPathStatusTellsMissingFromUndetermined) {
    folder_.Write("file.txt", "x");
    EXPECT_EQ(QueryPathStatus(folder_.Path("file.txt")), PathStatus::RegularFile);
    EXPECT_EQ(QueryPathStatus(folder_.Path()), PathStatus::Folder);
    EXPECT_EQ(QueryPathStatus(folder_.Path("missing.txt")), PathStatus::NotFound);
    EXPECT_EQ(QueryPathStatus(folder_.Path("missing/inner.txt")), PathStatus::NotFound);
    // A regular file in the place of a folder counts as not found, just like a missing folder.
    EXPECT_EQ(QueryPathStatus(folder_.Path("file.txt/inner.txt")), PathStatus::NotFound);
    // From here to the end of the scope the same existing file cannot be judged, which must not be
    // taken for missing.
    const ScopedFileFault fault(FileFault::UndeterminedStatus);
    EXPECT_EQ(QueryPathStatus(folder_.Path("file.txt")), PathStatus::Undetermined);
}

TEST_F(FileBuiltins, CreateReadEditAppend) {
    const std::u16string path = folder_.Path("a.txt");
    EXPECT_EQ(Call(&Bi_FileCreate, {T(path), T(u"caf\u00E9\r\n")}), B(true));
    // Written as UTF-8 without a mark, and the line break is left as given.
    EXPECT_EQ(folder_.Read("a.txt"), "caf\xC3\xA9\r\n");
    // The refused create leaves the old content in place, as the read below shows.
    EXPECT_EQ(Call(&Bi_FileCreate, {T(path), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCreateAlreadyExists, path));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(path)}), T(u"caf\u00E9\r\n"));
    // Editing replaces the whole text: "new" remains, nothing of the old line. Appending adds to
    // the end, and makes the file if there is none.
    EXPECT_EQ(Call(&Bi_FileEditText, {T(path), T(u"new")}), B(true));
    EXPECT_EQ(folder_.Read("a.txt"), "new");
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(path), T(u"er")}), B(true));
    EXPECT_EQ(folder_.Read("a.txt"), "newer");
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(folder_.Path("b.txt")), T(u"made")}), B(true));
    EXPECT_EQ(folder_.Read("b.txt"), "made");
    EXPECT_EQ(Call(&Bi_FileCreate, {T(folder_.Path("empty.txt")), T(u"")}), B(true));
    EXPECT_EQ(folder_.Read("empty.txt"), "");
    EXPECT_EQ(Call(&Bi_FileGetLineCount, {T(folder_.Path("empty.txt"))}), I(0));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileBuiltins, RefusalsAreAnswersWithOneLine) {
    // The s suffix keeps the zero byte; a plain literal would end at it and write only "ab". That
    // byte is what makes the file binary to the builtins.
    folder_.Write("binary.bin", "ab\0cd"s);
    const std::u16string binary = folder_.Path("binary.bin"), missing = folder_.Path("missing.txt");
    const std::u16string inMissingFolder = folder_.Path("none/x.txt"), dir = folder_.Path();
    // A folder of that name counts as existing, so this is the same refusal as for a file. A
    // missing parent folder is not made, and gives the general failure instead.
    EXPECT_EQ(Call(&Bi_FileCreate, {T(dir), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCreateAlreadyExists, dir));
    EXPECT_EQ(Call(&Bi_FileCreate, {T(inMissingFolder), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCreateFailed, inMissingFolder));
    // Reading a folder is reported as not found, whereas appending to one further down is a write
    // failure.
    EXPECT_EQ(Call(&Bi_FileReadText, {T(dir)}), T(u""));
    EXPECT_EQ(Lines(), Line(StringId::FileReadTextNotFound, dir));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(binary)}), T(u""));
    EXPECT_EQ(Lines(), Line(StringId::FileReadTextBinaryRefused, binary));
    // Unlike appending, editing never makes the file.
    EXPECT_EQ(Call(&Bi_FileEditText, {T(missing), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileEditTextNotFound, missing));
    EXPECT_EQ(Call(&Bi_FileEditText, {T(binary), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileEditTextBinaryRefused, binary));
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(binary), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileAppendTextBinaryRefused, binary));
    // Neither the refused edit nor the refused append changed a byte.
    EXPECT_EQ(folder_.Read("binary.bin"), "ab\0cd"s);
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(dir), T(u"x")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileAppendTextWriteFailed, dir));
    // The missing file is reported although the index is out of range as well. On an existing file
    // the index -1 gives an empty text and no line.
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(missing), I(-1)}), T(u""));
    EXPECT_EQ(Lines(), Line(StringId::TextFileNotFound, u"FileReadLineAt", missing));
    EXPECT_EQ(Call(&Bi_FileGetLineCount, {T(missing)}), I(-1));
    EXPECT_EQ(Lines(), Line(StringId::TextFileNotFound, u"FileGetLineCount", missing));
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(binary), I(0)}), T(u""));
    EXPECT_EQ(Lines(), Line(StringId::TextFileBinaryRefused, u"FileReadLineAt", binary));
    // A real number is not converted to an index, even a whole one. This is a script error,
    // checked before the file matters.
    const auto wrongType = testing::CallBuiltin(&Bi_FileReadLineAt, {T(missing), testing::R(1.0)});
    EXPECT_EQ(wrongType.error, "argument 2 has the wrong type");
}

TEST_F(FileBuiltins, ReadTextRefusesWhatWouldPassTheCap) {
    // Over 2 x 16,777,216 + 3 bytes: not read at all; a text over 16,777,216 units: refused as well.
    std::string bytes(33'554'436, 'a');
    // 2 x 16,777,216 + 3 is 33,554,435, so this file is one byte over what is read at all.
    folder_.Write("huge.txt", bytes);
    // Each ASCII byte becomes one UTF-16 unit: 16,777,217 bytes are one unit too many. Dropping
    // one more byte below reaches the cap exactly, which is still allowed.
    bytes.resize(16'777'217);
    folder_.Write("long.txt", bytes);
    bytes.pop_back();
    folder_.Write("longest.txt", bytes);
    EXPECT_EQ(Call(&Bi_FileReadText, {T(folder_.Path("huge.txt"))}), T(u""));
    // The empty answer alone could also mean an empty file; only the line tells the refusal apart.
    EXPECT_EQ(Lines(), Line(StringId::FileReadTextReadFailed, folder_.Path("huge.txt")));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(folder_.Path("long.txt"))}), T(u""));
    EXPECT_EQ(Lines(), Line(StringId::FileReadTextReadFailed, folder_.Path("long.txt")));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(folder_.Path("longest.txt"))}).AsText().size(), 16'777'216u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileBuiltins, LinesOfAFile) {
    // Two line breaks make three lines: "a", an empty one and "last", which counts although no
    // break follows it.
    folder_.Write("l.txt", "a\r\n\r\nlast");
    const std::u16string path = folder_.Path("l.txt");
    EXPECT_EQ(Call(&Bi_FileGetLineCount, {T(path)}), I(3));
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(path), I(0)}), T(u"a"));
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(path), I(1)}), T(u""));
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(path), I(2)}), T(u"last"));
    // Indexes start at 0, so 3 is one past the end. It answers an empty text without a line, the
    // same as the blank line at index 1; only the line count tells them apart.
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(path), I(3)}), T(u""));
    EXPECT_EQ(Call(&Bi_FileReadLineAt, {T(path), I(-1)}), T(u""));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileBuiltins, EditAndAppendKeepTheFileEncodingRules) {
    // A UTF-16 file passes the check; editing leaves UTF-8 without a mark, appending keeps UTF-16.
    folder_.Write("le.txt", "\xFF\xFE" "a\0"s);
    // The same letter with the high byte first. Both files hold a zero byte, but the byte order
    // mark makes them text, unlike binary.bin above.
    folder_.Write("be.txt", "\xFE\xFF\0a"s);
    // U+1F600 takes two UTF-16 units, so a surrogate pair has to survive the append and the read.
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(folder_.Path("le.txt")), T(u"\u00E9\U0001F600")}), B(true));
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(folder_.Path("be.txt")), T(u"\u00E9")}), B(true));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(folder_.Path("le.txt"))}), T(u"a\u00E9\U0001F600"));
    EXPECT_EQ(Call(&Bi_FileReadText, {T(folder_.Path("be.txt"))}), T(u"a\u00E9"));
    EXPECT_EQ(Call(&Bi_FileEditText, {T(folder_.Path("le.txt")), T(u"\u00E9")}), B(true));
    EXPECT_EQ(folder_.Read("le.txt"), "\xC3\xA9");
    // A marked UTF-8 file whose 65,536th byte is inside a character still passes the check.
    std::string marked = "\xEF\xBB\xBF";
    // 3 mark bytes and 65,532 letters make 65,535, so E2 is byte 65,536 and the other two bytes of
    // the euro sign lie beyond it. A check that stopped there and took the cut for bad UTF-8 would
    // refuse the file.
    marked.append(65'532, 'a');
    marked += "\xE2\x82\xAC tail";
    folder_.Write("cut.txt", marked);
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(folder_.Path("cut.txt")), T(u"!")}), B(true));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileBuiltins, AppendingToALegacyFileWritesTheFilesCodePageOrNothing) {
    // "café" in Windows-1252: not UTF-8, so the file is in the ANSI code page (1252 here).
    folder_.Write("ansi.txt", "caf\xE9");
    const std::u16string path = folder_.Path("ansi.txt");
    // In Windows-1252 the three characters are the bytes 20, E9 and 80, so the file grows by three
    // bytes. UTF-8 would have needed six.
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(path), T(u" \u00E9\u20AC")}), B(true));
    EXPECT_EQ(folder_.Read("ansi.txt"), "caf\xE9 \xE9\x80");
    EXPECT_EQ(Call(&Bi_FileReadText, {T(path)}), T(u"caf\u00E9 \u00E9\u20AC"));
    EXPECT_TRUE(Lines().empty());
    // What the page cannot hold is refused whole, not written as a best fit ("a" for "ā") or as UTF-8.
    for (const std::u16string_view text : {u"\u0101", u"ok \u4E2D"}) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(text)));
        EXPECT_EQ(Call(&Bi_FileAppendText, {T(path), T(std::u16string(text))}), B(false));
        EXPECT_EQ(Lines(), Line(StringId::FileAppendTextWriteFailed, path));
        // "ok " would fit the code page, yet not even that part is written.
        EXPECT_EQ(folder_.Read("ansi.txt"), "caf\xE9 \xE9\x80");
    }
    // A file of plain ASCII reads as UTF-8 as well, and UTF-8 it stays.
    folder_.Write("plain.txt", "cafe");
    // The character refused for ansi.txt is accepted here and becomes the two bytes C4 81.
    EXPECT_EQ(Call(&Bi_FileAppendText, {T(folder_.Path("plain.txt")), T(u"\u0101")}), B(true));
    EXPECT_EQ(folder_.Read("plain.txt"), "cafe\xC4\x81");
}

// Each fault lasts as long as its scope, so the steps do not disturb one another. The file that
// the first fault makes is the one the later steps work on.
TEST_F(FileBuiltins, FaultPoints) {
    const std::u16string path = folder_.Path("f.txt");
    {
        // Made between the query and the open: never truncated, and said to exist.
        const ScopedFileFault fault(FileFault::FileMadeBeforeCreate);
        EXPECT_EQ(Call(&Bi_FileCreate, {T(path), T(u"mine")}), B(false));
    }
    EXPECT_EQ(Lines(), Line(StringId::FileCreateAlreadyExists, path));
    // This content comes from the fault, and "mine" must not have replaced it.
    EXPECT_EQ(folder_.Read("f.txt"), "another program's");
    {
        const ScopedFileFault fault(FileFault::WriteFailsPartWay);
        // A write that breaks off part way is a failure, for an append to an existing file as well
        // as for a new one.
        EXPECT_EQ(Call(&Bi_FileAppendText, {T(path), T(u"12345678")}), B(false));
        EXPECT_EQ(Lines(), Line(StringId::FileAppendTextWriteFailed, path));
        EXPECT_EQ(Call(&Bi_FileCreate, {T(folder_.Path("g.txt")), T(u"12345678")}), B(false));
        EXPECT_EQ(Lines(), Line(StringId::FileCreateFailed, folder_.Path("g.txt")));
    }
    {
        const ScopedFileFault fault(FileFault::UndeterminedStatus);
        // Deleting a missing file answers true, so a status that cannot be determined must not
        // pass for missing: the answer would claim a deletion that never happened.
        EXPECT_EQ(Call(&Bi_FileDelete, {T(path)}), B(false));
        EXPECT_EQ(Lines(), Line(StringId::FileDeleteFailed, path));
        EXPECT_EQ(Call(&Bi_FileExists, {T(path)}), B(false));
    }
    EXPECT_TRUE(folder_.Exists("f.txt"));
}

TEST_F(FileBuiltins, CopyMoveDeleteRename) {
    folder_.Write("src.txt", "source");
    folder_.Write("other.txt", "other");
    std::filesystem::create_directory(folder_.Native("sub"));
    const std::u16string src = folder_.Path("src.txt"), other = folder_.Path("other.txt"), sub = folder_.Path("sub");
    EXPECT_EQ(Call(&Bi_FileExists, {T(src)}), B(true));
    // Only regular files exist for this builtin; a folder answers false.
    EXPECT_EQ(Call(&Bi_FileExists, {T(sub)}), B(false));
    EXPECT_EQ(Call(&Bi_FileCopy, {T(src), T(other), B(false)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCopyDestinationExists, other));
    EXPECT_EQ(folder_.Read("other.txt"), "other");
    // A folder at the destination is refused like a file; the copy is not placed inside it.
    EXPECT_EQ(Call(&Bi_FileCopy, {T(src), T(sub), B(false)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCopyDestinationExists, sub));
    EXPECT_EQ(Call(&Bi_FileCopy, {T(src), T(other), B(true)}), B(true));
    EXPECT_EQ(folder_.Read("other.txt"), "source");
    // Allowing the overwrite does not help a missing source, and the line names the source, not
    // the destination.
    EXPECT_EQ(Call(&Bi_FileCopy, {T(folder_.Path("no.txt")), T(other), B(true)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileCopySourceNotFound, folder_.Path("no.txt")));

    // The copy left both files with the same content. Writing "other" again makes it visible
    // whether the move replaced it.
    folder_.Write("other.txt", "other");
    EXPECT_EQ(Call(&Bi_FileMove, {T(src), T(other), B(false)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileMoveDestinationExists, other));
    EXPECT_EQ(Call(&Bi_FileMove, {T(src), T(other), B(true)}), B(true));
    EXPECT_EQ(folder_.Read("other.txt"), "source");
    EXPECT_FALSE(folder_.Exists("src.txt"));

    // The second argument is a bare name; the file stays in its folder.
    EXPECT_EQ(Call(&Bi_FileRename, {T(other), T(u"renamed.txt")}), B(true));
    EXPECT_EQ(folder_.Read("renamed.txt"), "source");
    folder_.Write("taken.txt", "t");
    const std::u16string renamed = folder_.Path("renamed.txt");
    EXPECT_EQ(Call(&Bi_FileRename, {T(renamed), T(u"taken.txt")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileRenameTargetExists, folder_.Path("taken.txt")));
    EXPECT_EQ(Call(&Bi_FileRename, {T(renamed), T(u"sub")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileRenameTargetExists, folder_.Path("sub")));
    // D:x.txt holds no slash but still names a drive, so it is refused with an answer and a line.
    // A backslash in the name is a script error instead, as the next call shows.
    EXPECT_EQ(Call(&Bi_FileRename, {T(renamed), T(u"D:x.txt")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileRenameFailed, renamed));
    const auto separator = testing::CallBuiltin(&Bi_FileRename, {T(renamed), T(u"sub\\x.txt")});
    EXPECT_EQ(separator.error, testing::ErrorText(StringId::FileRenameNewNameHasSeparator));
    EXPECT_EQ(Call(&Bi_FileRename, {T(folder_.Path("no.txt")), T(u"x.txt")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileRenameNotFound, folder_.Path("no.txt")));

    EXPECT_EQ(Call(&Bi_FileDelete, {T(renamed)}), B(true));
    EXPECT_FALSE(folder_.Exists("renamed.txt"));
    // The file is already gone, so deleting it again succeeds and prints nothing. A folder is
    // refused.
    EXPECT_EQ(Call(&Bi_FileDelete, {T(renamed)}), B(true));
    EXPECT_EQ(Call(&Bi_FileDelete, {T(sub)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileDeleteNotAFile, sub));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileBuiltins, ReadOnlyFiles) {
    folder_.Write("ro.txt", "keep");
    folder_.Write("src.txt", "source");
    const std::u16string ro = folder_.Path("ro.txt");
    // Takes the write permission from owner, group and others, since any one left could still
    // allow a write.
    std::filesystem::permissions(folder_.Native("ro.txt"), std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_write |
                                                               std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(Call(&Bi_FileEditText, {T(ro), T(u"changed")}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileEditTextWriteFailed, ro));
    // Permission to overwrite does not extend to a read-only destination. The failure line names
    // both paths.
    EXPECT_EQ(Call(&Bi_FileMove, {T(folder_.Path("src.txt")), T(ro), B(true)}), B(false));
    EXPECT_EQ(Lines(), Line(StringId::FileMoveFailed, folder_.Path("src.txt"), ro));
    EXPECT_EQ(folder_.Read("ro.txt"), "keep");
    {
        // Deleting a read-only file goes through a fallback. When that fails as well, the file
        // must be left read-only, as it was found.
        const ScopedFileFault fault(FileFault::FallbackDeleteFails);
        EXPECT_EQ(Call(&Bi_FileDelete, {T(ro)}), B(false));
        EXPECT_EQ(Lines(), Line(StringId::FileDeleteFailed, ro));
        EXPECT_TRUE(IsReadOnlyFile(ro));  // put back
    }
    // Without the fault the read-only file is deleted, although editing and replacing it were
    // refused.
    EXPECT_EQ(Call(&Bi_FileDelete, {T(ro)}), B(true));
    EXPECT_FALSE(folder_.Exists("ro.txt"));
}

TEST_F(FileBuiltins, SizeDatesAndVersions) {
    folder_.Write("s.txt", "12345");
    folder_.Write("e.txt", "");
    const std::u16string path = folder_.Path("s.txt");
    EXPECT_EQ(Call(&Bi_FileGetSize, {T(path)}), I(5));
    EXPECT_EQ(Call(&Bi_FileGetSize, {T(folder_.Path("e.txt"))}), I(0));
    // -1 stands for a folder or a missing file, which keeps 0 for a file that is really empty.
    EXPECT_EQ(Call(&Bi_FileGetSize, {T(folder_.Path())}), I(-1));
    EXPECT_EQ(Call(&Bi_FileGetSize, {T(folder_.Path("no"))}), I(-1));
    EXPECT_EQ(Call(&Bi_FileGetModifiedDate, {T(folder_.Path("no"))}), T(u""));
    EXPECT_EQ(Call(&Bi_FileGetCreationDate, {T(folder_.Path())}), T(u""));
    for (const auto handler : {&Bi_FileGetModifiedDate, &Bi_FileGetCreationDate}) {
        // Copied, because the Value returned by Call ends with this statement.
        const std::u16string text(Call(handler, {T(path)}).AsText());
        // The actual time is unknown here, so only the shape is checked, as in
        // 2026-10-01T18:05:09Z. The assertion stops the test before the fixed positions below
        // could reach past a shorter text.
        ASSERT_EQ(text.size(), 20u) << base::Utf16ToUtf8(text);
        EXPECT_EQ(text[4], u'-');
        EXPECT_EQ(text[10], u'T');
        EXPECT_EQ(text[19], u'Z');
    }
    // A plain text file carries no version information, which is an empty answer and not worth a
    // line.
    EXPECT_EQ(Call(&Bi_FileGetVersion, {T(path)}), T(u""));
    EXPECT_EQ(Call(&Bi_FileGetProductVersion, {T(path)}), T(u""));
    EXPECT_TRUE(Lines().empty());
}

TEST(FileFacts, TimeAndVersionTexts) {
    // 2026-10-01T18:05:09.750Z as a file time.
    const std::uint64_t fileTime = (11'644'473'600ull + 1'790'877'909ull) * 10'000'000ull + 7'500'000ull;
    // 11,644,473,600 is the number of seconds from 1601 to 1970, and a second has 10,000,000 ticks
    // of 100 ns. The extra 7,500,000 ticks are 0.75 s; they are dropped, not rounded up to :10.
    EXPECT_EQ(FileTimeToUtcIsoText(fileTime), u"2026-10-01T18:05:09Z");
    // With the top bit set the value is beyond what a file time may hold, and the text is empty.
    EXPECT_EQ(FileTimeToUtcIsoText(0x8000000000000000ull), u"");
    // Each 32-bit number holds two parts, the high half first: 0x000A and 0x0000 give 10.0, 0x585D
    // and 0x0001 give 22621.1.
    EXPECT_EQ(FormatVersionQuad(0x000A0000, 0x585D0001), u"10.0.22621.1");
    // The halves are unsigned: 0xFFFF is 65535, not -1.
    EXPECT_EQ(FormatVersionQuad(0xFFFFFFFF, 0), u"65535.65535.0.0");
}

}  // namespace
}  // namespace vn::scripting
