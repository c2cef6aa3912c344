#pragma once
// Windows paths taken apart and put together by their text alone: nothing here touches the file system,
// so a path need not exist. "\" and "/" are both separators, anywhere; letter case and separators are
// kept, and nothing is normalized. A root is never split: drives (C:, C:\), shares (\\server\share\)
// and the device forms (\\?\C:\, \\?\UNC\server\share\, \\.\PIPE\).
//
// Thread: any; pure functions. Letter tests are ASCII only, never the locale's.
#include <cstddef>
#include <string>
#include <string_view>

namespace vn::scripting {

// The number of units of the path's root, 0 when it has none.
std::size_t PathRootLength(std::u16string_view path);

// The name at the end ("report.pdf" of C:\Docs\report.pdf); empty for a root or a path ending in a
// separator.
std::u16string_view PathNamePart(std::u16string_view path);
// The name's last extension with its dot (".gz" of archive.tar.gz); empty for a name without one, of
// dots only, or whose only dots begin it (.gitignore).
std::u16string_view PathExtensionPart(std::u16string_view path);
// The name without that extension.
std::u16string_view PathStemPart(std::u16string_view path);
// The folder part: never ending in a separator, except a root, which keeps its own (C:\ of C:\a.txt).
std::u16string_view PathFolderPart(std::u16string_view path);

// Folder and name joined with exactly one separator ("/" when the folder uses only slashes); a name
// that is a full path of its own (a drive or two separators first) is the result by itself.
std::u16string CombinePathText(std::u16string_view folder, std::u16string_view name);

}  // namespace vn::scripting
