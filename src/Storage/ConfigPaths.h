#pragma once
// Names and path arithmetic of the configuration's files: where config.toml and the files beside it are,
// and the names a file gets when it is written through a temporary file or moved out of the way. Pure
// text work on Windows paths (backslash or slash separators, drive letters, UNC roots); nothing here
// touches the file system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::config {

inline constexpr std::u16string_view kConfigFileName = u"config.toml";
// Its presence beside the executable (any kind of entry, any contents) makes the installation portable.
inline constexpr std::u16string_view kPortableMarkerName = u"portable.txt";
// The product's folder under the roaming application-data folder.
inline constexpr std::u16string_view kProductFolderName = u"Vantrel";

// The files kept beside the configuration in use (after a redirect, beside its target).
inline constexpr std::u16string_view kGestureProfileStateName = u"gesture_profile.dat";
inline constexpr std::u16string_view kMinimizedTrayStateName = u"minimized_tray.dat";
inline constexpr std::u16string_view kHiddenWindowStateName = u"hidden_windows.dat";
inline constexpr std::u16string_view kScriptStorageName = u"storage.toml";

bool IsPathSeparator(char16_t c);

// The parent in the path-library sense: the last element goes together with the separators before it,
// but a root stays whole ("C:\a\b" -> "C:\a", "C:\a" -> "C:\", "\\server\share\a" -> "\\server\share",
// "name" -> ""). An empty path has an empty parent.
std::u16string_view ParentPath(std::u16string_view path);

// The last element ("C:\a\config.toml" -> "config.toml"); empty for a root or a path ending in a separator.
std::u16string_view FileNamePart(std::u16string_view path);

// folder and name with one backslash between them; an empty folder gives the name alone, and a bare
// drive ("C:") is joined without a separator, as the path library does.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// A drive with a root directory ("C:\...") or a UNC path ("\\server\share..."). "\a" and "C:a" are not.
bool IsAbsolutePath(std::u16string_view path);

// "." elements removed and ".." elements folded into their parent; a ".." at the root is dropped, a ".."
// that leads above a relative path is kept. Separators become backslashes. Nothing is looked up.
std::u16string NormalizePathLexically(std::u16string_view path);

// The longest path the Win32 file calls take in the ordinary form: MAX_PATH less the terminating null.
inline constexpr std::size_t kLongestPlainPath = 259;
// CreateDirectoryW takes less: the folder must leave room for an 8.3 name inside it (MAX_PATH - 12).
inline constexpr std::size_t kLongestPlainFolderPath = 247;

// The form in which the Win32 file calls take the path whatever its length. An absolute path longer than
// longestPlain units gets the "\\?\" prefix ("C:\a" -> "\\?\C:\a", "\\server\share\a" ->
// "\\?\UNC\server\share\a"). The prefix also turns off the normalization Windows applies to ordinary
// paths, so it is done here first, as Windows does it: slashes become backslashes, repeated separators
// are folded, "." and ".." elements are resolved (never above the drive or the share) and trailing dots
// and spaces are dropped from the last element. Paths of longestPlain units or fewer, relative ones and
// ones that already carry "\\?\" or "\\.\" come back unchanged.
std::u16string ExtendedLengthPath(std::u16string_view path, std::size_t longestPlain = kLongestPlainPath);

// The file `name` in the folder of `configPath`: the state files, storage.toml, autocorrect.txt.
std::u16string FileBesideConfig(std::u16string_view configPath, std::u16string_view name);

// A local date and time as "%Y%m%d-%H%M%S" (for example "20240131-235959").
struct LocalTimeStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::u16string FormatFileStamp(const LocalTimeStamp& stamp);

// How many names one moved-aside file may try within one second before giving up.
inline constexpr int kMaxAsideAttempts = 100;

// "<path>.broken-<stamp>.bak" for attempt 1, then "<path>.broken-<stamp>-<attempt>.bak".
std::u16string BrokenFileName(std::u16string_view path, std::u16string_view stamp, int attempt);

// "<path>.unreadable-<stamp>" for attempt 1, then "<path>.unreadable-<stamp>-<attempt>". Stamped like the
// broken-file names so that a second unusable storage.toml never replaces the first one set aside.
std::u16string UnreadableStorageName(std::u16string_view path, std::u16string_view stamp, int attempt);

// The atomic writer's temporary file beside the target: "<target>.<process id>-<counter>.write-tmp".
std::u16string AtomicTemporaryName(std::u16string_view target, std::uint32_t processId, std::uint32_t counter);
// Whether a file name (without folder) has that form: a name, then ".<digits>-<digits>.write-tmp".
bool IsAtomicTemporaryName(std::u16string_view fileName);
// "<name>.{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.bak": the copy the configuration window's edit session
// keeps of config.toml while it is open (a crash leaves it behind).
bool IsSessionSnapshotName(std::u16string_view fileName);

}  // namespace vn::config
