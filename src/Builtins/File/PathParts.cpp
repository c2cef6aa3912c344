/*
 * Finds the parts of a path by index arithmetic on its text. Nearly everything rests on the root
 * length: the search for the name runs back from the end and stops at the root, and the folder is
 * what lies before the name. The extension is cut from the name and the stem is the remainder, so
 * the two always add up to the name. The parts are views into the caller's text and must not
 * outlive it, while joining builds a new string.
 */
#include "Builtins/File/PathParts.h"

namespace vn::scripting {
namespace {

constexpr std::size_t npos = std::u16string_view::npos;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool HasDrivePrefix(std::u16string_view path, std::size_t at = 0) {
    return path.size() >= at + 2 && IsAsciiLetter(path[at]) && path[at + 1] == u':';
}
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::size_t FindSeparator(std::u16string_view path, std::size_t from) {
    for (std::size_t i = from; i < path.size(); ++i) {
        if (IsSeparator(path[i])) return i;
    }
    return npos;
}

// A server and share from `from`: the root runs through the separator that ends the share, or is the
// whole text when the server or the share has no separator after it.
std::size_t ShareRootEnd(std::u16string_view path, std::size_t from) {
    // For \\srv\share\a with from 2, the server ends at 5 and the share at 11, so the root is 12
    // units.
    const std::size_t serverEnd = FindSeparator(path, from);
    if (serverEnd == npos) return path.size();
    const std::size_t shareEnd = FindSeparator(path, serverEnd + 1);
    return shareEnd == npos ? path.size() : shareEnd + 1;
}

}  // namespace

std::size_t PathRootLength(std::u16string_view path) {
    const std::size_t n = path.size();
    if (n < 2) return n == 1 && IsSeparator(path[0]) ? 1 : 0;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (n >= 4 && (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
            // \\?\C:\a gives 7, and \\?\C: gives 6.
            if (n >= 6 && HasDrivePrefix(path, 4)) return n >= 7 && IsSeparator(path[6]) ? 7 : 6;
            if (n >= 8 && AsciiUpper(path[4]) == u'U' && AsciiUpper(path[5]) == u'N' && AsciiUpper(path[6]) == u'C' &&
                IsSeparator(path[7])) {
                return n == 8 ? 8 : ShareRootEnd(path, 8);
            }
            if (n == 4) return 4;
            const std::size_t end = FindSeparator(path, 4);
            return end == npos ? n : end + 1;
        }
        return n == 2 ? 2 : ShareRootEnd(path, 2);
    }
    if (HasDrivePrefix(path)) return n >= 3 && IsSeparator(path[2]) ? 3 : 2;
    if (IsSeparator(path[0])) return 1;
    return 0;
}

namespace {

// Gives the path's size when it ends in a separator. Stopping at the root makes the name of
// C:a.txt a.txt.
std::size_t NameStart(std::u16string_view path) {
    const std::size_t root = PathRootLength(path);
    std::size_t i = path.size();
    while (i > root && !IsSeparator(path[i - 1])) --i;
    return i;
}

}  // namespace

std::u16string_view PathNamePart(std::u16string_view path) { return path.substr(NameStart(path)); }

std::u16string_view PathExtensionPart(std::u16string_view path) {
    const std::u16string_view name = PathNamePart(path);
    const std::size_t firstNonDot = name.find_first_not_of(u'.');
    const std::size_t lastDot = name.rfind(u'.');
    // In .gitignore the last dot (0) lies before the first other character (1), so there is no
    // extension; "a." has the extension ".".
    if (firstNonDot == npos || lastDot == npos || lastDot < firstNonDot) return {};
    return name.substr(lastDot);
}

std::u16string_view PathStemPart(std::u16string_view path) {
    const std::u16string_view name = PathNamePart(path);
    return name.substr(0, name.size() - PathExtensionPart(path).size());
}

std::u16string_view PathFolderPart(std::u16string_view path) {
    const std::size_t root = PathRootLength(path);
    std::size_t i = NameStart(path);
    // No folder lies between root and name: C:\a.txt gives C:\, while a.txt and a bare root give
    // nothing.
    if (i == root) return root != 0 && path.size() > root ? path.substr(0, root) : std::u16string_view();
    while (i > root && IsSeparator(path[i - 1])) --i;
    // A run of separators is dropped whole, so C:\Docs\\a.txt gives C:\Docs.
    return path.substr(0, i);
}

std::u16string CombinePathText(std::u16string_view folder, std::u16string_view name) {
    if (name.empty()) return std::u16string(folder);
    if (folder.empty()) return std::u16string(name);
    // One leading separator does not make a full path: C:\Docs and \a.txt join to C:\Docs\a.txt.
    if (name.size() >= 2 && (HasDrivePrefix(name) || (IsSeparator(name[0]) && IsSeparator(name[1]))))
        return std::u16string(name);
    std::size_t skip = 0;
    while (skip < name.size() && IsSeparator(name[skip])) ++skip;
    std::u16string joined(folder);
    // C: and a.txt join to C:a.txt; an added separator would move the file to the drive's root.
    const bool bareDrive = folder.size() == 2 && HasDrivePrefix(folder);
    if (!IsSeparator(folder.back()) && !bareDrive) {
        const bool slashesOnly = folder.find(u'/') != npos && folder.find(u'\\') == npos;
        joined.push_back(slashesOnly ? u'/' : u'\\');
    }
    joined.append(name.substr(skip));
    return joined;
}

}  // namespace vn::scripting
