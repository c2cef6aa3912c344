// Paths taken apart and joined by their text alone.
#include <gtest/gtest.h>

#include "Base/Text/Utf.h"
#include "Builtins/File/PathParts.h"

namespace vn::scripting {
namespace {

// The root is counted in UTF-16 units and includes the separator that closes it: "C:\Docs\a.txt"
// gives 3, but the drive-relative "C:a.txt" only 2. For "\\server\share\a.txt" it is 2 + 6 + 1 + 5
// + 1 = 15, and 14 when nothing follows the share.
TEST(PathRootLength, KnowsEveryRootForm) {
    // "\\?\UNC\" takes server and share into the root, in either letter case; other names after
    // "\\?\" or "\\.\" end the root at their first separator. The row with U+00FC therefore gives
    // 4 + 3 + 1 = 8; folding that letter to U would give 11.
    const struct {
        std::u16string_view path;
        std::size_t root;
    } rows[] = {
        {u"", 0}, {u"\\", 1}, {u"a", 0}, {u"C:", 2}, {u"C:\\Docs\\a.txt", 3}, {u"C:a.txt", 2},
        {u"\\Docs\\a.txt", 1}, {u"\\\\server\\share\\a.txt", 15}, {u"\\\\server\\share", 14}, {u"\\\\", 2},
        {u"\\\\server", 8}, {u"\\\\?\\C:\\a.txt", 7}, {u"\\\\?\\C:", 6}, {u"\\\\?\\UNC\\server\\share\\a.txt", 21},
        {u"\\\\?\\unc\\server\\share", 20}, {u"\\\\?\\UNC\\", 8}, {u"\\\\.\\PIPE\\name", 9}, {u"\\\\?\\", 4},
        {u"\\\\.\\COM1", 8}, {u"Docs\\a.txt", 0}, {u"//server/share/a", 15}, {u"1:\\a", 0},
        {u"\u00C9:\\a", 0}, {u"\uFF43:\\a", 0}, {u"\\\\?\\\u00FCNC\\s\\h", 8},  // letters are ASCII only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.path));
        EXPECT_EQ(PathRootLength(row.path), row.root);
    }
}

// The extension starts at the last dot, unless nothing but dots stands before it: "..profile" has
// none, while "name." has ".". Stem and extension put together give the name again in every row.
TEST(PathParts, NameExtensionStemAndFolder) {
    const struct {
        std::u16string_view path, name, extension, stem, folder;
    } rows[] = {
        {u"C:\\Docs\\report.pdf", u"report.pdf", u".pdf", u"report", u"C:\\Docs"},
        {u"C:/Docs/report.pdf", u"report.pdf", u".pdf", u"report", u"C:/Docs"},
        {u"C:\\Docs\\", u"", u"", u"", u"C:\\Docs"},
        {u"C:\\", u"", u"", u"", u""},
        {u"C:", u"", u"", u"", u""},
        {u"\\\\server\\share", u"", u"", u"", u""},
        {u"C:report.pdf", u"report.pdf", u".pdf", u"report", u"C:"},
        {u"\\\\server\\share\\a.txt", u"a.txt", u".txt", u"a", u"\\\\server\\share\\"},
        {u"archive.tar.gz", u"archive.tar.gz", u".gz", u"archive.tar", u""},
        {u".gitignore", u".gitignore", u"", u".gitignore", u""},
        {u"..profile", u"..profile", u"", u"..profile", u""},
        {u"name.", u"name.", u".", u"name", u""},
        {u"...", u"...", u"", u"...", u""},
        {u"C:\\Docs.old\\readme", u"readme", u"", u"readme", u"C:\\Docs.old"},
        {u"C:\\report.pdf", u"report.pdf", u".pdf", u"report", u"C:\\"},
        {u"C:\\Docs\\\\report.pdf", u"report.pdf", u".pdf", u"report", u"C:\\Docs"},
        {u"\\report.pdf", u"report.pdf", u".pdf", u"report", u"\\"},
        {u"report.pdf", u"report.pdf", u".pdf", u"report", u""},
    };
    // The folder loses all its trailing separators, as "C:\Docs\\report.pdf" shows, but never
    // those of the root: "C:\report.pdf" keeps "C:\". A path that is nothing but a root has an
    // empty folder.
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.path));
        EXPECT_EQ(PathNamePart(row.path), row.name);
        EXPECT_EQ(PathExtensionPart(row.path), row.extension);
        EXPECT_EQ(PathStemPart(row.path), row.stem);
        EXPECT_EQ(PathFolderPart(row.path), row.folder);
    }
}

// A name with a root of its own, such as "D:\Notes" or "//a", replaces the folder; a single
// leading separator is merely dropped.
TEST(CombinePathText, JoinsWithOneSeparator) {
    // "C:" gets no separator, since "C:\report.pdf" would be a different place. Otherwise the
    // added one follows the folder's style, and the mixed "a/b\c" gets a backslash.
    const struct {
        std::u16string_view folder, name, joined;
    } rows[] = {
        {u"C:\\Docs", u"report.pdf", u"C:\\Docs\\report.pdf"},
        {u"C:\\Docs\\", u"\\report.pdf", u"C:\\Docs\\report.pdf"},
        {u"C:", u"report.pdf", u"C:report.pdf"},
        {u"C:/Docs", u"2026\\report.pdf", u"C:/Docs/2026\\report.pdf"},
        {u"C:\\Docs", u"D:\\Notes", u"D:\\Notes"},
        {u"C:\\Docs", u"\\\\server\\share", u"\\\\server\\share"},
        {u"C:\\Docs", u"", u"C:\\Docs"},
        {u"", u"a.txt", u"a.txt"},
        {u"C:\\Docs\\\\", u"/a", u"C:\\Docs\\\\a"},
        {u"C:\\Docs", u"//a", u"//a"},
        {u"a/b\\c", u"d", u"a/b\\c\\d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.folder) + " + " + base::Utf16ToUtf8(row.name));
        EXPECT_EQ(CombinePathText(row.folder, row.name), row.joined);
    }
}

}  // namespace
}  // namespace vn::scripting
