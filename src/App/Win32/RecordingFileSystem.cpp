/*
 * Adapts the recorder's file requests to the storage helpers and plain Win32 calls, keeping no
 * state between calls. Failures come back as values: an error code from CreateNew, nullopt from
 * List, false from Delete. CreateFolders drops its result, so its caller learns nothing of a
 * failure there.
 */
#include "App/Win32/RecordingFileSystem.h"

#include <windows.h>

#include "Base/Win32/WideText.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::app {

config::LocalTimeStamp RecordingFileSystem::LocalNow() { return config::CurrentLocalTimeStamp(); }

void RecordingFileSystem::CreateFolders(std::u16string_view folder) { (void)config::CreateFolderChain(folder); }

config::FileProbe RecordingFileSystem::Probe(std::u16string_view path) { return config::ProbeFile(path); }

// Returns 0 on success, otherwise a nonzero error. The last error is cleared first so that a stale
// code is not reported; a failure that sets none becomes ERROR_WRITE_FAULT, since 0 would read as
// success.
std::uint32_t RecordingFileSystem::CreateNew(std::u16string_view path, std::string_view bytes) {
    ::SetLastError(ERROR_SUCCESS);
    if (config::CreateFileAtomically(path, bytes)) return 0;
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

std::optional<std::vector<RecordingFolderEntry>> RecordingFileSystem::List(std::u16string_view folder) {
    std::u16string pattern(folder);
    pattern += u"\\*";
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(config::Win32Path(pattern).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<RecordingFolderEntry> entries;
    // FindFirstFileExW has already filled data with the first match, so each entry is stored
    // before the search advances.
    do {
        const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool device = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
        // Folders stay in the list, "." and ".." included, with the flag false.
        entries.push_back({base::ToUtf16(data.cFileName), !folderEntry && !device});
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return entries;
}

bool RecordingFileSystem::Delete(std::u16string_view path) {
    return ::DeleteFileW(config::Win32Path(path).c_str()) != FALSE;
}

}  // namespace vn::app
