#pragma once
// The two walks over a folder tree of the Folder builtins, each with an explicit stack so that no depth
// of folders can exhaust the thread's stack. Links (symbolic links and junctions) are never entered.
//
// Thread: any; each call keeps nothing.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

// Every entry under the folder, each folder's entry before its contents, in file-system order within a
// folder; with recursive false only the folder's own entries. A subfolder whose listing is refused
// (access denied) is listed and not entered; any other listing error ends the walk with the entries so
// far. Returns the error of listing the folder itself (access denied there reads as an empty listing).
std::uint32_t EnumerateFolderPaths(std::u16string_view folder, bool recursive, std::vector<std::u16string>& paths);

// Removes everything inside the folder, depth first; the folder itself stays. Each emptied subfolder is
// removed as RemoveEmptiedFolder does. The first error ends the removal and is returned; what was
// removed until then stays removed.
std::uint32_t DeleteFolderContents(std::u16string_view folder, const std::stop_token& stop);

// Removes a folder whose entries were just deleted, trying up to 10 times while Windows still finds it
// not empty or busy: a deleted file stays in its folder, delete-pending, until the last program that has
// it open (an indexer, a virus scanner) lets go. The tries are 50 ms apart; a stop ends the pauses.
std::uint32_t RemoveEmptiedFolder(std::u16string_view path, const std::stop_token& stop);

}  // namespace vn::scripting
