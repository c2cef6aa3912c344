/*
 * Checks the functions that split, join, judge and normalise path text, and those that build or
 * recognise the names of files kept beside the configuration. Most tests walk a table of inputs
 * and expected results, with the row named in the failure message. The paths are only text: the
 * tests create no files or folders. Small helpers build paths of an exact length, which the tests
 * of the extended-length form depend on.
 */
#include "Storage/ConfigPaths.h"

#include <gtest/gtest.h>

#include "Base/Text/Utf.h"

namespace vn::config {
namespace {

// An ordinary output stream does not print char16_t text, so paths become UTF-8 for the failure
// messages.
std::string Narrow(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// root, then `count` folders of ten units each: "\folder-00", "\folder-01", ...
std::u16string Folders(std::u16string_view root, int count) {
    // The root is kept as given, so the length is the root's plus 10 for each folder: "C:" with 24
    // folders has 242 units.
    std::u16string path(root);
    for (int i = 0; i < count; ++i) {
        path += u"\\folder-";
        // Two digits keep every folder at ten units, which holds for a count up to 100. For i = 23
        // they are '2' and '3'.
        path += static_cast<char16_t>(u'0' + i / 10);
        path += static_cast<char16_t>(u'0' + i % 10);
    }
    return path;
}

// The name has no separator, dot or space, so it adds exactly its own length and normalisation has
// nothing to change in it.
std::u16string Name(std::size_t units) { return std::u16string(units, u'n'); }

std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
    // The search goes on after the inserted text. Otherwise, doubling a backslash would find its
    // own result again and never end. The text to replace must not be empty.
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A drive root is its own parent and keeps its backslash, because "C:" alone means the current
// folder of that drive. A bare file name has an empty parent.
TEST(ConfigPaths, ParentKeepsRootsWholeAndDropsTheSeparatorsBeforeTheLastElement) {
    const struct {
        std::u16string_view path;
        std::u16string_view parent;
    } kRows[] = {
        {u"C:\\Tools\\Vantrel\\Vantrel.exe", u"C:\\Tools\\Vantrel"},
        {u"C:\\Vantrel.exe", u"C:\\"},
        {u"C:\\", u"C:\\"},
        {u"C:/Tools/Vantrel.exe", u"C:/Tools"},
        {u"C:\\Tools\\\\Vantrel.exe", u"C:\\Tools"},
        {u"\\\\server\\share\\Vantrel.exe", u"\\\\server\\share"},
        {u"\\\\?\\C:\\Tools\\Vantrel.exe", u"\\\\?\\C:\\Tools"},
        {u"C:name", u"C:"},
        {u"config.toml", u""},
        {u"", u""},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing row, and the trace tells
    // which path it was.
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.path));
        EXPECT_EQ(ParentPath(row.path), row.parent);
    }
}

// "C:" gets no separator, since adding one would turn a path relative to the drive's current
// folder into one at its root. An empty folder leaves the name as it is, which matches the empty
// parent of a bare name.
TEST(ConfigPaths, JoinPutsOneSeparatorBetweenFolderAndName) {
    const struct {
        std::u16string_view folder;
        std::u16string_view name;
        std::u16string_view joined;
    } kRows[] = {
        {u"C:\\Tools", u"config.toml", u"C:\\Tools\\config.toml"},
        {u"C:\\", u"config.toml", u"C:\\config.toml"},
        {u"C:\\Tools\\", u"config.toml", u"C:\\Tools\\config.toml"},
        {u"C:/Tools/", u"config.toml", u"C:/Tools/config.toml"},
        {u"C:", u"config.toml", u"C:config.toml"},
        {u"", u"config.toml", u"config.toml"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.joined));
        EXPECT_EQ(JoinPath(row.folder, row.name), row.joined);
    }
}

// "\cfg.toml" lacks the drive and "C:cfg.toml" lacks the root, so both still depend on the current
// drive or folder and do not count as absolute.
TEST(ConfigPaths, AbsolutePathsHaveADriveAndRootOrAreUnc) {
    const struct {
        std::u16string_view path;
        bool absolute;
    } kRows[] = {
        {u"C:\\cfg\\main.toml", true}, {u"d:/cfg.toml", true},  {u"\\\\server\\share\\cfg.toml", true},
        {u"sub\\cfg.toml", false},     {u"\\cfg.toml", false},  {u"C:cfg.toml", false},
        {u"..\\cfg.toml", false},      {u"", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.path));
        EXPECT_EQ(IsAbsolutePath(row.path), row.absolute);
    }
}

// A ".." above a drive root is dropped, but one at the start of a relative path stays, as there is
// no folder to fold it with. A path that folds away entirely becomes "." and not an empty text.
TEST(ConfigPaths, LexicalNormalisationFoldsDotsWithoutLookingAnythingUp) {
    const struct {
        std::u16string_view path;
        std::u16string_view normal;
    } kRows[] = {
        {u"C:\\A\\.\\sub\\cfg.toml", u"C:\\A\\sub\\cfg.toml"},
        {u"C:\\A\\B\\..\\cfg.toml", u"C:\\A\\cfg.toml"},
        {u"C:\\..\\cfg.toml", u"C:\\cfg.toml"},
        {u"C:/A//B/", u"C:\\A\\B"},
        {u"..\\x\\..\\cfg.toml", u"..\\cfg.toml"},
        {u"a\\..", u"."},
        {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.path));
        EXPECT_EQ(NormalizePathLexically(row.path), row.normal);
    }
}

TEST(ConfigPaths, OnlyLongAbsolutePathsGetTheExtendedLengthFormNormalizedAsWindowsWould) {
    // The two bases are just short of the limit, so the last element alone decides the row: 242 +
    // 1 + 16 is 259 units and stays plain, 242 + 1 + 17 is 260 and gets the prefix. For UNC the
    // same step is 254 + 1 + 4 against 254 + 1 + 5.
    const std::u16string drive = Folders(u"C:", 24);
    const std::u16string unc = Folders(u"\\\\server\\share", 24);
    ASSERT_EQ(drive.size(), 242u);
    ASSERT_EQ(unc.size(), 254u);
    // With its separator this adds 21 units, which takes the drive path to 263 and the UNC path to
    // 275, both over the limit.
    const std::u16string file = u"\\" + Name(20);
    // Windows does not normalise a path behind this prefix, so slashes, dots and doubled
    // separators must be resolved before it is added. For the same reason a path that already has
    // it must come back untouched. A UNC path gets "UNC" after the prefix in place of its first
    // backslash, hence the substr(1) in the rows.
    const std::u16string prefix = u"\\\\?\\";
    const struct {
        const char* name;
        std::u16string path;
        std::u16string expected;
        std::size_t longestPlain = kLongestPlainPath;
    } kRows[] = {
        {"259 units", drive + u"\\" + Name(16), drive + u"\\" + Name(16)},
        {"260 units", drive + u"\\" + Name(17), prefix + drive + u"\\" + Name(17)},
        {"UNC of 259 units", unc + u"\\" + Name(4), unc + u"\\" + Name(4)},
        {"UNC of 260 units", unc + u"\\" + Name(5), prefix + u"UNC" + unc.substr(1) + u"\\" + Name(5)},
        {"forward slashes", Replaced(drive + file, u"\\", u"/"), prefix + drive + file},
        {"repeated separators", Replaced(drive + file, u"\\", u"\\\\"), prefix + drive + file},
        {"'.' and '..'", drive + u"\\.\\sub\\..\\." + file, prefix + drive + file},
        {"'..' above the drive's root", u"C:\\..\\.." + drive.substr(2) + file, prefix + drive + file},
        {"'..' above the share", u"\\\\server\\share\\..\\.." + unc.substr(14) + file,
         prefix + u"UNC" + unc.substr(1) + file},
        {"trailing dots and spaces of the last element", drive + file + u". .", prefix + drive + file},
        {"a last element of dots", drive + file + u"\\...", prefix + drive + file},
        {"already extended", prefix + drive + u"\\..\\" + Name(30), prefix + drive + u"\\..\\" + Name(30)},
        {"already extended UNC", prefix + u"UNC" + unc.substr(1) + file, prefix + u"UNC" + unc.substr(1) + file},
        {"a device path", u"\\\\.\\C:/" + Name(300), u"\\\\.\\C:/" + Name(300)},
        {"relative", drive.substr(3) + file + file, drive.substr(3) + file + file},
        {"relative to the current drive's root", drive.substr(2) + file + file, drive.substr(2) + file + file},
        {"relative to a drive's current folder", u"C:" + drive.substr(3) + file, u"C:" + drive.substr(3) + file},
        {"UNC without a share", u"\\\\" + Name(300), u"\\\\" + Name(300)},
        {"a short path keeps its dots and slashes", u"C:/A/./B/../config.toml", u"C:/A/./B/../config.toml"},
        {"a folder of 247 units", drive + u"\\" + Name(4), drive + u"\\" + Name(4), kLongestPlainFolderPath},
        {"a folder of 248 units", drive + u"\\" + Name(5), prefix + drive + u"\\" + Name(5),
         kLongestPlainFolderPath},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Rows without a limit of their own use the one for files. The last two pass the lower
        // limit for folders, where 242 + 1 + 4 = 247 units stay plain and 248 do not. The relative
        // rows are over 259 units as well, so it is their form and not their length that leaves
        // them unchanged.
        EXPECT_EQ(Narrow(ExtendedLengthPath(row.path, row.longestPlain)), Narrow(row.expected));
    }
}

// A configuration given as a bare name has no folder, so the file beside it is a bare name too.
TEST(ConfigPaths, FilesBesideTheConfigurationShareItsFolder) {
    EXPECT_EQ(FileBesideConfig(u"D:\\cfg\\main.toml", kGestureProfileStateName), u"D:\\cfg\\gesture_profile.dat");
    EXPECT_EQ(FileBesideConfig(u"C:\\config.toml", kScriptStorageName), u"C:\\storage.toml");
    EXPECT_EQ(FileBesideConfig(u"config.toml", kMinimizedTrayStateName), u"minimized_tray.dat");
}

TEST(ConfigPaths, DerivedNamesCarryTheirStampAttemptAndCounter) {
    // Each field after the year is padded to two digits, so hour 23, minute 5, second 9 gives
    // 230509.
    const std::u16string stamp = FormatFileStamp({2024, 1, 31, 23, 5, 9});
    EXPECT_EQ(stamp, u"20240131-230509");
    const struct {
        std::u16string actual;
        std::u16string_view expected;
    } kRows[] = {
        {BrokenFileName(u"C:\\A\\config.toml", stamp, 1), u"C:\\A\\config.toml.broken-20240131-230509.bak"},
        {BrokenFileName(u"C:\\A\\config.toml", stamp, 2), u"C:\\A\\config.toml.broken-20240131-230509-2.bak"},
        {BrokenFileName(u"C:\\A\\config.toml", stamp, 100), u"C:\\A\\config.toml.broken-20240131-230509-100.bak"},
        {UnreadableStorageName(u"C:\\A\\storage.toml", stamp, 1), u"C:\\A\\storage.toml.unreadable-20240131-230509"},
        {UnreadableStorageName(u"C:\\A\\storage.toml", stamp, 3), u"C:\\A\\storage.toml.unreadable-20240131-230509-3"},
        {AtomicTemporaryName(u"C:\\Data\\config.toml", 4242, 0), u"C:\\Data\\config.toml.4242-0.write-tmp"},
        {AtomicTemporaryName(u"C:\\Data\\config.toml", 4242, 4294967295u),
         u"C:\\Data\\config.toml.4242-4294967295.write-tmp"},
    };
    // The first attempt has no number and later ones end in "-2", "-3" and so on, while the
    // temporary name shows its counter even at 0. The value 4294967295 is the largest of 32 bits
    // and must appear in full.
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.expected));
        EXPECT_EQ(row.actual, row.expected);
    }
}

// Start-up deletes what killed writes left behind, and nothing else.
TEST(ConfigPaths, LeftoverTemporariesAreRecognisedByTheirWholeName) {
    const struct {
        std::u16string_view name;
        bool temporary;
    } kRows[] = {
        {u"config.toml.4242-0.write-tmp", true},
        {u"storage.toml.1-123456.write-tmp", true},
        {u".4242-0.write-tmp", false},  // no name before the numbers
        {u"config.toml.4242.write-tmp", false},
        {u"config.toml.-0.write-tmp", false},
        {u"config.toml.4242-.write-tmp", false},
        {u"config.toml.42a2-0.write-tmp", false},
        {u"notes.write-tmp", false},
        {u"config.toml.4242-0.write-tmp.txt", false},
        {u"config.toml", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        EXPECT_EQ(IsAtomicTemporaryName(row.name), row.temporary);
    }
    // Ties the builder to the recogniser: a name made with the largest 32-bit value for both
    // numbers must still be recognised.
    EXPECT_TRUE(IsAtomicTemporaryName(AtomicTemporaryName(u"config.toml", 4294967295u, 4294967295u)));
}

// The GUID needs its braces, a dot before them and hexadecimal groups of 8, 4, 4, 4 and 12 digits
// split by hyphens. Its digits may be in either case, but the ".bak" at the end may not.
TEST(ConfigPaths, SessionSnapshotNamesAreTheConfigurationWithABracedGuid) {
    const struct {
        std::u16string_view name;
        bool snapshot;
    } kRows[] = {
        {u"config.toml.{0F8FAD5B-D9CB-469F-A165-70867728950E}.bak", true},
        {u"config.toml.{0f8fad5b-d9cb-469f-a165-70867728950e}.bak", true},
        {u".{0F8FAD5B-D9CB-469F-A165-70867728950E}.bak", false},  // no name before it
        {u"config.toml{0F8FAD5B-D9CB-469F-A165-70867728950E}.bak", false},
        {u"config.toml.{0F8FAD5B-D9CB-469F-A165-70867728950}.bak", false},
        {u"config.toml.{0F8FAD5B-D9CB-469F-A165-70867728950G}.bak", false},
        {u"config.toml.{0F8FAD5B+D9CB-469F-A165-70867728950E}.bak", false},
        {u"config.toml.encrypted-2026-12-19 10-00-00.bak", false},  // a protected file moved aside: kept
        {u"config.toml.{0F8FAD5B-D9CB-469F-A165-70867728950E}.baK", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        EXPECT_EQ(IsSessionSnapshotName(row.name), row.snapshot);
    }
}

}  // namespace
}  // namespace vn::config
