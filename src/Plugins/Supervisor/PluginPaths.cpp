/*
 * Takes Windows paths apart and puts them together purely as text, without asking the file system.
 * Split cuts a path into its root and names, NormalParts resolves "." and "..", and Join writes
 * the names back with backslashes; NormalizeWindowsPath runs the three in that order. Resolving a
 * plugin's path against the program folder and making a path relative to a folder both build on
 * that normal form. The split names are views, so the text they were cut from has to outlive them.
 */
#include "Plugins/Supervisor/PluginPaths.h"

#include <vector>

#include "Base/Text/OrdinalCase.h"

namespace vn::app {
namespace {

bool IsSeparator(char16_t c) noexcept { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(char16_t c) noexcept { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The root is a copy because its slashes may be rewritten, while the parts point into the path
// given to Split. rootDirectory tells "C:\a" (true) from "C:a" (false).
struct PathParts {
    std::u16string rootName;  // "C:" or "\\server\share"
    bool rootDirectory = false;
    std::vector<std::u16string_view> parts;
};

PathParts Split(std::u16string_view path) {
    PathParts split;
    std::size_t at = 0;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
        split.rootName = path.substr(0, 2);
        at = 2;
    } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        // "\\server\share": both names belong to the root.
        std::size_t end = 2;
        // For "//srv/share/x" the end goes from 2 to 5, steps over the slash to 6 and stops at 11;
        // the root becomes "\\srv\share" and "x" is the only part. A path that ends after the
        // server name gives a root of just "\\srv".
        for (int names = 0; names < 2 && end < path.size(); ++names) {
            while (end < path.size() && !IsSeparator(path[end])) ++end;
            if (names == 0 && end < path.size()) ++end;
        }
        split.rootName = u"\\\\";
        std::u16string rest(path.substr(2, end - 2));
        for (char16_t& c : rest)
            if (c == u'/') c = u'\\';
        split.rootName += rest;
        at = end;
    }
    // Tested before the loop, which skips runs of separators and would lose the difference.
    if (at < path.size() && IsSeparator(path[at])) split.rootDirectory = true;
    while (at < path.size()) {
        while (at < path.size() && IsSeparator(path[at])) ++at;
        const std::size_t start = at;
        while (at < path.size() && !IsSeparator(path[at])) ++at;
        if (at > start) split.parts.push_back(path.substr(start, at - start));
    }
    return split;
}

// A ".." removes the name before it but not another "..": "a\..\..\b" gives "..\b", since an
// unrooted path may climb above its start.
std::vector<std::u16string_view> NormalParts(const PathParts& split) {
    std::vector<std::u16string_view> parts;
    const bool rooted = split.rootDirectory || !split.rootName.empty();
    for (std::u16string_view part : split.parts) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..") {
                parts.pop_back();
                continue;
            }
            if (rooted) continue;  // above the root is the root
        }
        parts.push_back(part);
    }
    return parts;
}

// Starting at `from` lets MakePathRelativeTo leave out the folder's names. With an empty head the
// first part gets no separator, so the result stays relative.
std::u16string Join(std::u16string head, const std::vector<std::u16string_view>& parts, std::size_t from) {
    for (std::size_t i = from; i < parts.size(); ++i) {
        // No separator after a bare drive: "C:a" is relative to the drive's current folder, not "C:\a".
        if (i != from || (!head.empty() && head.back() != u'\\' && head.back() != u':')) head += u'\\';
        head += parts[i];
    }
    return head;
}

}  // namespace

std::u16string NormalizeWindowsPath(std::u16string_view path) {
    const PathParts split = Split(path);
    std::u16string head = split.rootName;
    if (split.rootDirectory) head += u'\\';
    const std::vector<std::u16string_view> parts = NormalParts(split);
    std::u16string result = Join(head, parts, 0);
    // "a\.." cancels out to nothing and becomes "."; only an empty input gives an empty result.
    if (result.empty() && !path.empty()) result = u".";
    return result;
}

// Weaker than IsAbsoluteWindowsPath: "\a" and "C:a" pass here although both still depend on the
// current drive or folder.
bool HasWindowsRoot(std::u16string_view path) noexcept {
    if (path.empty()) return false;
    if (IsSeparator(path[0])) return true;
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':';
}

bool IsAbsoluteWindowsPath(std::u16string_view path) noexcept {
    const PathParts split = Split(path);
    // A drive root is exactly two characters, and a share root has at least three.
    if (split.rootName.size() > 2) return true;  // UNC
    return !split.rootName.empty() && split.rootDirectory;
}

// A path with any root is returned as it stands, not normalised. Otherwise "x\..\a.exe" in
// "C:\App" gives "C:\App\a.exe".
std::u16string ResolvePluginExePath(std::u16string_view exePath, std::u16string_view programFolder) {
    if (HasWindowsRoot(exePath)) return std::u16string(exePath);
    std::u16string joined(programFolder);
    if (!joined.empty() && !IsSeparator(joined.back())) joined += u'\\';
    joined += exePath;
    return NormalizeWindowsPath(joined);
}

// Gives the normalised path whenever it cannot be made relative. With the folder "c:\app",
// "C:\App\x\a.exe" gives "x\a.exe", but "C:\Application\a.exe" stays whole because entire names
// are compared.
std::u16string MakePathRelativeTo(std::u16string_view path, std::u16string_view folder) {
    // Kept in a named variable because the parts of the split point into it until the final Join.
    const std::u16string normal = NormalizeWindowsPath(path);
    const PathParts pathSplit = Split(normal);
    if (pathSplit.rootName.empty() && !pathSplit.rootDirectory) return normal;
    const bool hasDriveRoot = pathSplit.rootName.size() == 2 && pathSplit.rootDirectory;
    if (!(hasDriveRoot || pathSplit.rootName.size() > 2) || folder.empty()) return normal;
    const std::u16string normalFolder = NormalizeWindowsPath(folder);
    const PathParts folderSplit = Split(normalFolder);
    // A share has no current folder: "\\server\share" is its root with or without the last separator.
    if (!base::EqualsOrdinalIgnoreCase(pathSplit.rootName, folderSplit.rootName) ||
        (pathSplit.rootDirectory != folderSplit.rootDirectory && pathSplit.rootName.size() == 2) || folderSplit.parts.size() > pathSplit.parts.size())
        return normal;
    for (std::size_t i = 0; i < folderSplit.parts.size(); ++i)
        if (!base::EqualsOrdinalIgnoreCase(pathSplit.parts[i], folderSplit.parts[i])) return normal;
    // The folder itself would otherwise come out as an empty string.
    if (folderSplit.parts.size() == pathSplit.parts.size()) return normal;
    return Join(std::u16string(), pathSplit.parts, folderSplit.parts.size());
}

std::u16string BuildConfigDirectoryArgument(std::u16string_view folder) {
    if (folder.empty()) return {};
    std::u16string quoted(folder);
    for (char16_t& c : quoted)
        if (c == u'/') c = u'\\';
    // A backslash before the closing quote would escape it under the usual Windows argument rules,
    // so the trailing ones are doubled: "C:\" is passed as "C:\\". Slashes were converted first so
    // that they are counted too.
    std::size_t trailing = 0;
    while (trailing < quoted.size() && quoted[quoted.size() - 1 - trailing] == u'\\') ++trailing;
    quoted.append(trailing, u'\\');
    return u"-ConfigDirectory \"" + quoted + u"\"";
}

std::u16string ParentFolderOf(std::u16string_view filePath) {
    const std::size_t last = filePath.find_last_of(u"\\/");
    if (last == std::u16string_view::npos) return {};
    // A file in a drive's root keeps the root: "C:" alone would name the drive's current folder.
    const bool driveRoot = last == 2 && filePath[1] == u':';
    // "C:\a.exe" has its last separator at 2 and gives "C:\"; "C:\b\a.exe" has it at 4 and gives
    // "C:\b".
    return std::u16string(filePath.substr(0, driveRoot ? last + 1 : last));
}

std::u16string FileStemOf(std::u16string_view filePath) {
    const std::size_t last = filePath.find_last_of(u"\\/");
    std::u16string_view name = last == std::u16string_view::npos ? filePath : filePath.substr(last + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // Only the last extension goes, so "a.b.exe" gives "a.b", and a name such as ".config" is kept
    // whole. The folder was cut off first, so a dot in it does not count.
    if (dot != std::u16string_view::npos && dot != 0) name = name.substr(0, dot);
    return std::u16string(name);
}

}  // namespace vn::app
