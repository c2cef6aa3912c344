/*
 * Creates, removes and lists folders through Win32 calls, answering with an error code where
 * kFolderErrorNone means success. Paths arrive as UTF-16 views and pass through one conversion
 * that also handles long paths. Listing hands each entry to a callback, and the link flags it sets
 * there later decide which call deletes that entry. No state is kept between calls.
 */
#include <windows.h>

#include "Base/Win32/WideText.h"
#include "Builtins/File/PathParts.h"
#include "Builtins/Folder/FolderOperations.h"

namespace vn::scripting {
namespace {

// The long form for paths beyond the plain limit, as the File layer passes them.
std::wstring Wide(std::u16string_view path) {
    std::wstring wide = base::ToWide(path);
    if (wide.size() >= MAX_PATH && wide.rfind(L"\\\\", 0) != 0 && wide.size() > 2 && wide[1] == L':')
        wide.insert(0, L"\\\\?\\");
    return wide;
}

// False also when the attributes can't be read, so a caller can't tell a missing path from a file
// here.
bool IsFolderAt(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// CreateDirectoryW makes one level at a time, so parents must come first: with a root of 3 units,
// C:\a\b tries C:\a, then C:\a\b. Levels made before a failure stay.
std::uint32_t CreateFolderChain(std::u16string_view path) {
    const std::size_t root = PathRootLength(path);
    // Every prefix that ends before a separator (past the root), then the whole path.
    for (std::size_t at = root; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != u'\\' && path[at] != u'/') continue;
        // An empty prefix or the bare root is nothing that can be created.
        if (at == 0 || at == root) continue;
        const std::wstring prefix = Wide(path.substr(0, at));
        if (::CreateDirectoryW(prefix.c_str(), nullptr)) continue;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && IsFolderAt(prefix)) continue;
        if (error == ERROR_ACCESS_DENIED && IsFolderAt(prefix)) continue;  // a protected parent that exists
        // The name is taken by something other than a folder.
        return error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error;
    }
    // Also decides for a path that is only a root, where the loop created nothing.
    return IsFolderAt(Wide(path)) ? kFolderErrorNone : ERROR_PATH_NOT_FOUND;
}

std::uint32_t RemoveFolderEntry(std::u16string_view path) {
    return ::RemoveDirectoryW(Wide(path).c_str()) ? kFolderErrorNone : ::GetLastError();
}

std::uint32_t RemoveListedEntry(std::u16string_view path, const FolderListEntry& entry) {
    const std::wstring wide = Wide(path);
    // A link to a folder is a directory entry: RemoveDirectoryW removes the link, never its target.
    const BOOL removed = entry.linksToFolder ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str());
    if (removed) return kFolderErrorNone;
    const DWORD error = ::GetLastError();
    // Only access denied can come from the read-only attribute, and the retry below is for files.
    if (error != ERROR_ACCESS_DENIED || entry.linksToFolder) return error;
    // A read-only file: clear the attribute and try once more.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return error;
    ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (::DeleteFileW(wide.c_str())) return kFolderErrorNone;
    // Read before the attributes are put back, since that call can overwrite the last error.
    const DWORD second = ::GetLastError();
    ::SetFileAttributesW(wide.c_str(), attributes);
    return second;
}

std::uint32_t ListFolder(std::u16string_view path, const std::function<bool(FolderListEntry)>& onEntry) {
    const std::wstring pattern = Wide(CombinePathText(path, u"*"));
    WIN32_FIND_DATAW data{};
    // The basic level skips the short 8.3 names, which nothing here reads.
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? kFolderErrorNone : error;  // an empty drive root
    }
    std::uint32_t result = kFolderErrorNone;
    for (;;) {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") {
            FolderListEntry entry;
            entry.name = base::ToUtf16(name);
            const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Any reparse point counts as a link. A junction gets isFolder false and linksToFolder
            // true, so RemoveListedEntry takes the link away and not what lies behind it.
            entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            entry.isFolder = directory && !entry.isLink;
            entry.linksToFolder = directory && entry.isLink;
            // A callback that returns false ends the listing early, and that still counts as
            // success.
            if (!onEntry(std::move(entry))) break;
        }
        if (!::FindNextFileW(find, &data)) {
            const DWORD error = ::GetLastError();
            // Running out of entries is the normal end; another error is returned after the
            // entries already handed out.
            if (error != ERROR_NO_MORE_FILES) result = error;
            break;
        }
    }
    ::FindClose(find);
    return result;
}

}  // namespace vn::scripting
