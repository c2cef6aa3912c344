#pragma once
// Windows paths of plugin executables, handled lexically (nothing here touches the disk): resolving a
// registered path against the program's folder, writing it relative to that folder when it lies inside,
// and the -ConfigDirectory argument a plugin is started with.
// Thread: any.
#include <string>
#include <string_view>

namespace vn::app {

// Lexically normal: separators become '\', "." parts go, ".." takes away the part before it (never the
// root); a drive letter is kept as written.
std::u16string NormalizeWindowsPath(std::u16string_view path);
// Whether the path has a root name (a drive "C:" or a "\\server\share" prefix) or a root directory.
bool HasWindowsRoot(std::u16string_view path) noexcept;
// Whether the path is absolute: a drive with a separator, or a "\\server\share" prefix.
bool IsAbsoluteWindowsPath(std::u16string_view path) noexcept;

// A path with neither a root name nor a root directory is joined to the folder and normalised; any other
// is used unchanged.
std::u16string ResolvePluginExePath(std::u16string_view exePath, std::u16string_view programFolder);
// The part of the path below the folder (compared part by part, ignoring case) when it lies inside it;
// else the normalised path. A path without a root comes back normalised.
std::u16string MakePathRelativeTo(std::u16string_view path, std::u16string_view folder);
// `-ConfigDirectory "<folder>"` with '/' turned into '\' and each trailing '\' doubled, so the closing
// quotation mark is not escaped; empty for an empty folder.
std::u16string BuildConfigDirectoryArgument(std::u16string_view folder);
// The folder part of a file path (without the last separator); empty when there is none.
std::u16string ParentFolderOf(std::u16string_view filePath);
// The file name without its folder and extension ("C:\p\Foo.exe" gives "Foo").
std::u16string FileStemOf(std::u16string_view filePath);

}  // namespace vn::app
