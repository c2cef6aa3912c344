// The native build's stand-in for the folder layer: POSIX calls on the UTF-8 form of the path, their
// errno values given as the Win32 codes the builtins test.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/File/FileOperations.h"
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

// Files deleted under FileFault::DeletePending: each stays in its folder until its time, as a file that
// another program holds open stays delete-pending on Windows.
struct PendingDeletes {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> entries;

    void Add(std::string path) {
        std::lock_guard lock(mutex);
        entries.emplace_back(std::move(path), std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    }
    // The entries whose time has come go.
    void Complete() {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(entries, [&](const auto& entry) {
            if (entry.second > now) return false;
            ::unlink(entry.first.c_str());
            return true;
        });
    }
};

PendingDeletes& Pending() {
    static PendingDeletes pending;
    return pending;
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
    Pending().Complete();
    const std::string native = Native(path);
    struct stat status{};
    // A link to a folder is removed as the entry it is.
    if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        return ::unlink(native.c_str()) == 0 ? kFolderErrorNone : Win32ErrorOf(errno);
    return ::rmdir(native.c_str()) == 0 ? kFolderErrorNone : Win32ErrorOf(errno);
}

std::uint32_t RemoveListedEntry(std::u16string_view path, const FolderListEntry&) {
    if (ActiveFileFault() == FileFault::DeletePending) {
        const std::string native = Native(path);
        if (::access(native.c_str(), F_OK) != 0) return Win32ErrorOf(errno);
        Pending().Add(native);
        return kFolderErrorNone;
    }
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
