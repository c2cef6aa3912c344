/*
 * Checks the path helpers with tables of input and expected text, each row traced by its own
 * input. Resolving and relativising are opposite directions: one joins a registered path to the
 * program folder, the other shortens a full path to what lies below that folder. Both lean on the
 * normal form in the last test, where slashes become backslashes and "." and ".." are worked out.
 * Whether a path has a root, and whether it is absolute, are separate questions, because "C:x" and
 * "\x" have a root without being absolute.
 */
#include <gtest/gtest.h>

#include <string>

#include "Plugins/Supervisor/PluginPaths.h"

namespace vn::app {
namespace {

// Cuts each UTF-16 unit down to one char, which is enough for the ASCII paths in these tables. It
// is used for trace text only.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(PluginPaths, RegisteredPathsAreResolvedAgainstTheProgramFolder) {
    // A path without a root is joined to the folder and normalised; one with any root, even "C:x"
    // or "\x", comes back unchanged. For ".\plugins\..\foo.exe" in C:\V the "." goes and ".."
    // cancels plugins, leaving C:\V\foo.exe. A folder that already ends in a backslash does not
    // get a second one.
    const struct {
        std::u16string_view exePath;
        std::u16string_view folder;
        std::u16string_view resolved;
    } kCases[] = {
        {u"plugins\\foo.exe", u"C:\\Program Files\\Vantrel", u"C:\\Program Files\\Vantrel\\plugins\\foo.exe"},
        {u"plugins/foo.exe", u"C:\\Program Files\\Vantrel\\", u"C:\\Program Files\\Vantrel\\plugins\\foo.exe"},
        {u".\\plugins\\..\\foo.exe", u"C:\\V", u"C:\\V\\foo.exe"},
        {u"..\\shared\\foo.exe", u"C:\\Apps\\Vantrel", u"C:\\Apps\\shared\\foo.exe"},
        {u"..\\..\\..\\foo.exe", u"C:\\V", u"C:\\foo.exe"},  // never above the root
        {u"foo.exe", u"\\\\srv\\share\\V", u"\\\\srv\\share\\V\\foo.exe"},
        {u"C:\\x\\y.exe", u"D:\\V", u"C:\\x\\y.exe"},
        {u"\\x\\y.exe", u"D:\\V", u"\\x\\y.exe"},
        {u"C:x\\y.exe", u"D:\\V", u"C:x\\y.exe"},
        {u"C:/x/../y.exe", u"D:\\V", u"C:/x/../y.exe"},  // used as written
        {u"\\\\srv\\share\\y.exe", u"D:\\V", u"\\\\srv\\share\\y.exe"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Narrow(row.exePath));
        EXPECT_EQ(ResolvePluginExePath(row.exePath, row.folder), row.resolved);
    }
}

TEST(PluginPaths, APathInsideTheFolderIsWrittenRelativeToIt) {
    // Both sides are normalised and then compared without regard to case, while the result keeps
    // the path's own spelling. C:\Apps\V\..\V\plugins\.\ink.exe first becomes
    // C:\Apps\V\plugins\ink.exe and then loses C:\Apps\V\. The match must end at a separator, or
    // C:\Apps\Vx would count as lying inside C:\Apps\V.
    const struct {
        std::u16string_view path;
        std::u16string_view folder;
        std::u16string_view written;
    } kCases[] = {
        {u"C:\\Program Files\\Vantrel\\Plugins\\Ink.exe", u"c:\\PROGRAM FILES\\vantrel", u"Plugins\\Ink.exe"},
        {u"C:/Apps/V/ink.exe", u"C:\\Apps\\V\\", u"ink.exe"},
        {u"C:\\Apps\\V\\..\\V\\plugins\\.\\ink.exe", u"C:\\Apps\\V", u"plugins\\ink.exe"},
        {u"C:\\Apps\\V\\ink.exe", u"C:\\Apps\\V\\sub\\..", u"ink.exe"},
        {u"C:\\ink.exe", u"C:\\", u"ink.exe"},
        {u"\\\\srv\\share\\V\\ink.exe", u"\\\\SRV\\Share\\V", u"ink.exe"},
        // A program at a share's root has the share for its folder, written without a separator.
        {u"\\\\srv\\share\\plugins\\ink.exe", u"\\\\srv\\share", u"plugins\\ink.exe"},
        // Outside the folder, or the folder itself: the normalised path.
        {u"C:\\Apps\\Vx\\ink.exe", u"C:\\Apps\\V", u"C:\\Apps\\Vx\\ink.exe"},
        {u"C:\\Apps\\ink.exe", u"C:\\Apps\\V", u"C:\\Apps\\ink.exe"},
        {u"C:\\Apps\\V\\..\\ink.exe", u"C:\\Apps\\V", u"C:\\Apps\\ink.exe"},
        {u"D:\\Apps\\V\\ink.exe", u"C:\\Apps\\V", u"D:\\Apps\\V\\ink.exe"},
        {u"C:\\Apps\\V", u"C:\\Apps\\V", u"C:\\Apps\\V"},
        {u"c:\\apps\\v\\", u"C:\\Apps\\V", u"c:\\apps\\v"},
        {u"\\\\srv\\share\\V\\ink.exe", u"\\\\srv\\other\\V", u"\\\\srv\\share\\V\\ink.exe"},
        {u"\\\\srv\\share\\V\\ink.exe", u"C:\\V", u"\\\\srv\\share\\V\\ink.exe"},
        {u"C:\\Apps\\V\\ink.exe", u"", u"C:\\Apps\\V\\ink.exe"},
        // A relative or drive-relative path is not compared with the folder: normalised only.
        {u"plugins\\.\\ink.exe", u"C:\\Apps\\V", u"plugins\\ink.exe"},
        {u"C:Apps\\V\\ink.exe", u"C:Apps\\V", u"C:Apps\\V\\ink.exe"},
    };
    for (const auto& row : kCases) {
        // The trace names the folder too, because the same path appears with several folders.
        SCOPED_TRACE(Narrow(row.path) + " in " + Narrow(row.folder));
        EXPECT_EQ(MakePathRelativeTo(row.path, row.folder), row.written);
    }
}

TEST(PluginPaths, TheConfigDirectoryArgumentKeepsItsClosingQuote) {
    const struct {
        std::u16string_view folder;
        std::u16string_view argument;
    } kCases[] = {
        {u"", u""},
        {u"C:\\Users\\a\\Vantrel", u"-ConfigDirectory \"C:\\Users\\a\\Vantrel\""},
        {u"C:/Users/a/Vantrel", u"-ConfigDirectory \"C:\\Users\\a\\Vantrel\""},
        {u"D:\\", u"-ConfigDirectory \"D:\\\\\""},
        {u"D:\\cfg/", u"-ConfigDirectory \"D:\\cfg\\\\\""},
        {u"\\\\srv\\cfg\\\\", u"-ConfigDirectory \"\\\\srv\\cfg\\\\\\\\\""},
        {u"C:\\My Files\\cfg", u"-ConfigDirectory \"C:\\My Files\\cfg\""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Narrow(row.folder));
        EXPECT_EQ(BuildConfigDirectoryArgument(row.folder), row.argument);
    }
}

TEST(PluginPaths, FolderAndStemOfAFile) {
    // The folder keeps the separators as written. The stem loses only the last extension, so
    // Foo.plugin.exe gives Foo.plugin. A dot at the start of the name begins no extension, and
    // dots in the folder's name do not count.
    const struct {
        std::u16string_view path;
        std::u16string_view folder;
        std::u16string_view stem;
    } kCases[] = {
        {u"C:\\p\\Foo.exe", u"C:\\p", u"Foo"},
        {u"C:\\Foo.exe", u"C:\\", u"Foo"},  // "C:" alone would be the drive's current folder
        {u"C:/p/q/Foo.plugin.exe", u"C:/p/q", u"Foo.plugin"},
        {u"Foo.exe", u"", u"Foo"},
        {u"C:\\p.d\\Foo", u"C:\\p.d", u"Foo"},
        {u"C:\\p\\.hidden", u"C:\\p", u".hidden"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Narrow(row.path));
        EXPECT_EQ(ParentFolderOf(row.path), row.folder);
        EXPECT_EQ(FileStemOf(row.path), row.stem);
    }
}

TEST(PluginPaths, NormalFormsAndRoots) {
    // Below a root, surplus ".." steps are dropped: \a\..\..\b gives \b. Without a root they are
    // kept, so in a\..\..\b the first cancels a and the second stays, giving ..\b. A relative path
    // that cancels out entirely becomes ".", but empty input stays empty. The drive letter keeps
    // its case.
    const struct {
        std::u16string_view path;
        std::u16string_view normal;
        bool hasRoot;
        // True for a drive followed by a separator and for a server with its share. "C:" and "\b"
        // still depend on a current folder or drive, so they have a root but are not absolute.
        bool absolute;
    } kCases[] = {
        {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c", true, true},
        {u"c:/a//b/", u"c:\\a\\b", true, true},
        {u"C:a\\..\\b", u"C:b", true, false},
        {u"C:", u"C:", true, false},
        {u"\\a\\..\\..\\b", u"\\b", true, false},
        {u"a\\..\\..\\b", u"..\\b", false, false},
        {u"a\\..", u".", false, false},
        {u"//srv/share/a/../b", u"\\\\srv\\share\\b", true, true},
        {u"\\\\srv\\share", u"\\\\srv\\share", true, true},
        {u"", u"", false, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Narrow(row.path));
        EXPECT_EQ(NormalizeWindowsPath(row.path), row.normal);
        EXPECT_EQ(HasWindowsRoot(row.path), row.hasRoot);
        EXPECT_EQ(IsAbsoluteWindowsPath(row.path), row.absolute);
    }
}

}  // namespace
}  // namespace vn::app
