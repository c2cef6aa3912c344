// The protected-file code's file operations, as the storage layer does them everywhere else.
#include <windows.h>

#include "Storage/Protection/FileBytes.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {

FileProbe ProbeFileBytes(std::u16string_view path) { return ProbeFile(path); }

// Hands back what ReadWholeFile got, with the bytes moved and not copied. The Win32 error in
// read.error is not passed on. For an outcome other than Read the bytes are empty, because
// ReadWholeFile clears what it had.
FileBytes ReadFileBytes(std::u16string_view path, std::uint64_t maxBytes) {
    FileReadResult read = ReadWholeFile(path, maxBytes);
    FileBytes result;
    result.bytes = std::move(read.bytes);
    // The two enums are separate types, so they are matched by name and may be numbered
    // differently. A new FileReadOutcome needs its own case here.
    switch (read.outcome) {
        case FileReadOutcome::Read: result.outcome = FileBytesOutcome::Read; break;
        case FileReadOutcome::OpenFailed: result.outcome = FileBytesOutcome::OpenFailed; break;
        case FileReadOutcome::TooLarge: result.outcome = FileBytesOutcome::TooLarge; break;
        case FileReadOutcome::ReadFailed: result.outcome = FileBytesOutcome::ReadFailed; break;
    }
    return result;
}

std::optional<std::string> ReadFileStartBytes(std::u16string_view path, std::size_t count) {
    return ReadFileStart(path, count);
}

bool WriteFileBytesAtomically(std::u16string_view path, std::string_view bytes) {
    return WriteFileAtomically(path, bytes);
}

// A file or folder that is already absent counts as deleted, so repeating the call gives true
// again. Other errors, such as a denied access, give false.
bool DeleteFileBytes(std::u16string_view path) {
    const std::wstring wide = Win32Path(path);
    if (::DeleteFileW(wide.c_str())) return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RenameFileWithoutReplacing(std::u16string_view from, std::u16string_view to) {
    return RenameWithoutReplacing(from, to) == 0;
}

LocalTimeStamp LocalTimeNow() { return CurrentLocalTimeStamp(); }

}  // namespace vn::config
