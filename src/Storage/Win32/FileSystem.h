#pragma once
// The few file-system operations the store and the state files are built from, with failures as values
// carrying the Win32 error taken at the failing call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/ConfigPaths.h"
#include "Storage/FileProbe.h"

namespace vn::config {

// The one conversion of a path for the Win32 file calls of the storage layer: ExtendedLengthPath, as wide
// text. Each path is converted where it is handed to a call, so a derived name (a temporary or moved-aside
// file) that passes the limit gets the long form although the path it came from did not.
std::wstring Win32Path(std::u16string_view path, std::size_t longestPlain = kLongestPlainPath);

// The path's status (attributes and size, following links). Only "no such file or folder" is Missing.
FileProbe ProbeFile(std::u16string_view path);

enum class FileReadOutcome : std::uint8_t {
    Read,
    OpenFailed,  // the file could not be opened for reading
    TooLarge,    // it holds more than the cap (checked on the bytes read, so a growing file is caught too)
    ReadFailed,  // a read failed part-way
};

struct FileReadResult {
    FileReadOutcome outcome = FileReadOutcome::OpenFailed;
    std::string bytes;
    std::uint32_t error = 0;
};

// Reads the whole file, at most maxBytes of it; never reserves more than maxBytes + 1 bytes.
FileReadResult ReadWholeFile(std::u16string_view path, std::uint64_t maxBytes);

// The first `count` bytes of the file (fewer when it is shorter); nothing when it cannot be opened or read.
std::optional<std::string> ReadFileStart(std::u16string_view path, std::size_t count);

// Creates the folder and any missing ancestors; true when it exists afterwards.
bool CreateFolderChain(std::u16string_view folder);

// Renames within the folder without replacing an existing file: 0 on success, else the Win32 error.
std::uint32_t RenameWithoutReplacing(std::u16string_view from, std::u16string_view to);

// Whether both paths name one existing file (same volume and file index).
bool AreSameExistingFile(std::u16string_view first, std::u16string_view second);

// The last-write time as a FILETIME value (100 ns units since 1601), following links; nothing on failure.
std::optional<std::uint64_t> LastWriteTime(std::u16string_view path);

// The local date and time now, to the second.
LocalTimeStamp CurrentLocalTimeStamp();

}  // namespace vn::config
