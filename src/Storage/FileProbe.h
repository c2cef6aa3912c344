#pragma once
// What a file-status query told about a path, in the terms the readers of the program's own files decide
// by. A query can fail for many reasons (access denied, a sharing or I/O error, an unreachable network
// path, an invalid name); only "no such file" and "no such folder" mean that the file is absent. A reader
// that took any failed query for "absent" would let the next save write a new file over the user's.
#include <cstdint>

namespace vn::config {

enum class FileProbeState : std::uint8_t {
    Exists,   // something is there (a file, a folder, any entry)
    Missing,  // certainly absent
    Failed,   // unknown: the status could not be read
};

struct FileProbe {
    FileProbeState state = FileProbeState::Missing;
    bool isDirectory = false;
    std::uint64_t size = 0;      // of a file that exists
    std::uint32_t error = 0;     // the Win32 error of a failed query
    std::uint64_t lastWriteTime = 0;  // of a file that exists, in the platform's ticks: compare for equality only
};

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;

// Missing for ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND; Failed for every other error.
constexpr FileProbeState ProbeStateForError(std::uint32_t win32Error) {
    return win32Error == kErrorFileNotFound || win32Error == kErrorPathNotFound ? FileProbeState::Missing
                                                                                : FileProbeState::Failed;
}

}  // namespace vn::config
