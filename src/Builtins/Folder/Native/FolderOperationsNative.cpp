// The native build's stand-in for the folder layer: POSIX calls on the UTF-8 form of the path, their
// errno values given as the Win32 codes the builtins test.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Base/Text/Utf.h"
#include "Builtins/File/PathParts.h"
#include "Builtins/Folder/FolderOperations.h"

namespace vn::scripting {
namespace {

std::string Native(std::u16string_view path) { return base::Utf16ToUtf8(path); }

std::uint32_t Win32ErrorOf(int error) {
    switch (error) {
    case 0: return kFolderErrorNone;
    case ENOENT: return 3;  // path not found
    case EACCES:
    case EPERM:
    case EBUSY: return kFolderErrorAccessDenied;
    case ENOTEMPTY:
    case EEXIST: return kFolderErrorNotEmpty;
    case ENOTDIR: return 267;  // the folder name is invalid
    default: return 31;  // a device attached to the system is not functioning: any other failure
    }
}

}  // namespace

std::uint32_t CreateFolderChain(std::u16string_view path) {
    std::error_code error;
    std::filesystem::create_directories(Native(path), error);
    if (error) return Win32ErrorOf(error.value());
    struct stat status{};
    return ::stat(Native(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? kFolderErrorNone : 267;
}

std::uint32_t RemoveFolderEntry(std::u16string_view path) {
    const std::string native = Native(path);
    struct stat status{};
    // A link to a folder is removed as the entry it is.
    if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        return ::unlink(native.c_str()) == 0 ? kFolderErrorNone : Win32ErrorOf(errno);
    return ::rmdir(native.c_str()) == 0 ? kFolderErrorNone : Win32ErrorOf(errno);
}

std::uint32_t RemoveListedEntry(std::u16string_view path, const FolderListEntry&) {
    return ::unlink(Native(path).c_str()) == 0 ? kFolderErrorNone : Win32ErrorOf(errno);
}

std::uint32_t ListFolder(std::u16string_view path, const std::function<bool(FolderListEntry)>& onEntry) {
    DIR* folder = ::opendir(Native(path).c_str());
    if (!folder) return Win32ErrorOf(errno);
    std::uint32_t result = kFolderErrorNone;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(folder);
        if (!item) {
            result = Win32ErrorOf(errno);
            break;
        }
        const std::string_view name(item->d_name);
        if (name == "." || name == "..") continue;
        FolderListEntry entry;
        entry.name = base::Utf8ToUtf16(name);
        const std::string full = Native(CombinePathText(path, entry.name));
        struct stat status{};
        if (::lstat(full.c_str(), &status) == 0) {
            entry.isLink = S_ISLNK(status.st_mode);
            entry.isFolder = S_ISDIR(status.st_mode);
            struct stat target{};
            entry.linksToFolder = entry.isLink && ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        if (!onEntry(std::move(entry))) break;
    }
    ::closedir(folder);
    return result;
}

}  // namespace vn::scripting
