#pragma once
// The three file operations the protected-file code is written against: a status query, a capped read of
// a whole file and the atomic whole-file write. The program's are the storage layer's Win32 ones
// (Win32/FileBytesWin32.cpp); the native build has std::filesystem stand-ins (Native/FileBytesNative.cpp).
//
// Thread: any.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/ConfigPaths.h"
#include "Storage/FileProbe.h"

namespace vn::config {

enum class FileBytesOutcome : std::uint8_t { Read, OpenFailed, TooLarge, ReadFailed };

struct FileBytes {
    FileBytesOutcome outcome = FileBytesOutcome::OpenFailed;
    std::string bytes;  // callers that read secrets wipe it
};

FileProbe ProbeFileBytes(std::u16string_view path);
// At most maxBytes; more is TooLarge (nothing kept).
FileBytes ReadFileBytes(std::u16string_view path, std::uint64_t maxBytes);
// The first count bytes (fewer when the file is shorter); nothing when it cannot be opened or read.
std::optional<std::string> ReadFileStartBytes(std::u16string_view path, std::size_t count);
// Replaces the whole file atomically, flushed; the old file is unchanged on failure.
bool WriteFileBytesAtomically(std::u16string_view path, std::string_view bytes);
// Deletes a file; true when it is gone (or was not there).
bool DeleteFileBytes(std::u16string_view path);
// Renames within the folder, never replacing a file; true when renamed.
bool RenameFileWithoutReplacing(std::u16string_view from, std::u16string_view to);
// The local date and time now, to the second.
LocalTimeStamp LocalTimeNow();

}  // namespace vn::config
