#pragma once
// The file-system calls of the Folder builtins beyond the File layer's: making a folder chain, removing
// one entry (never what a link leads to) and listing a folder. Win32 in Windows builds, a POSIX stand-in
// natively. Failures are Win32 error codes (the stand-in maps its errno values onto them); nothing here
// logs.
//
// Thread: any; each call keeps nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vn::scripting {

inline constexpr std::uint32_t kFolderErrorNone = 0;
inline constexpr std::uint32_t kFolderErrorAccessDenied = 5;
inline constexpr std::uint32_t kFolderErrorNotEmpty = 145;

// The folder and every missing parent; 0 when the folder exists afterwards.
std::uint32_t CreateFolderChain(std::u16string_view path);

// Removes the folder itself (or the folder link at path, not its target): 0 or the error.
std::uint32_t RemoveFolderEntry(std::u16string_view path);

// One entry of a listing, looked at without following links.
struct FolderListEntry {
    std::u16string name;
    bool isFolder = false;  // a real folder, to be entered
    bool isLink = false;    // a symbolic link or junction (to a folder or not)
    bool linksToFolder = false;
};

// Removes a listed entry that is not a folder to enter: a file, or a link of any kind as an entry of its
// own. 0 or the error.
std::uint32_t RemoveListedEntry(std::u16string_view path, const FolderListEntry& entry);

// Calls onEntry for each entry of the folder in the file system's order ("." and ".." skipped); it
// returns false to stop. 0 when the listing ran to its end (or was stopped), else the error of the open
// or of a step of the listing.
std::uint32_t ListFolder(std::u16string_view path, const std::function<bool(FolderListEntry)>& onEntry);

}  // namespace vn::scripting
