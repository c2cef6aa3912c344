/*
 * Loads and saves the script storage file, and renames it out of the way when its content cannot
 * be used. A load probes first, then reads under a size cap, then parses; each stage can end it
 * with a status. Content that is too large or does not parse leads to a rename, while a file that
 * cannot be opened or read stays in place as Unusable.
 */
#include "Storage/Win32/ScriptStorageStore.h"

#include <windows.h>

#include "Storage/ConfigPaths.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {

ScriptStorageLoadResult LoadScriptStorage(std::u16string_view path) {
    ScriptStorageLoadResult result;
    switch (StorageDecisionForProbe(ProbeFile(path))) {
        case StorageProbeDecision::NoFile: result.status = ScriptStorageLoadStatus::NoFile; return result;
        case StorageProbeDecision::LeaveAlone: result.status = ScriptStorageLoadStatus::Unusable; return result;
        case StorageProbeDecision::MoveAside: return MoveUnreadableStorageAside(path);
        case StorageProbeDecision::Read: break;
    }
    // The probe does not hold the file, so it can grow, vanish or be locked before this read; its
    // outcomes are therefore judged again.
    FileReadResult read = ReadWholeFile(path, kMaxScriptStorageBytes);
    switch (read.outcome) {
        case FileReadOutcome::Read: break;
        case FileReadOutcome::TooLarge: return MoveUnreadableStorageAside(path);  // it grew past the cap
        case FileReadOutcome::OpenFailed:
        case FileReadOutcome::ReadFailed: result.status = ScriptStorageLoadStatus::Unusable; return result;
    }
    std::optional<PersistentValueMap> values = ParseScriptStorage(read.bytes, path);
    if (!values) return MoveUnreadableStorageAside(path);
    result.status = ScriptStorageLoadStatus::Loaded;
    result.values = std::move(*values);
    return result;
}

bool SaveScriptStorage(std::u16string_view path, const PersistentValueMap& values) {
    return WriteFileAtomically(path, FormatScriptStorage(values));
}

ScriptStorageLoadResult MoveUnreadableStorageAside(std::u16string_view path) {
    ScriptStorageLoadResult result;
    result.status = ScriptStorageLoadStatus::Unusable;
    // Taken once, so all attempts share one stamp and differ only in the attempt number.
    const std::u16string stamp = FormatFileStamp(CurrentLocalTimeStamp());
    for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
        std::u16string candidate = UnreadableStorageName(path, stamp, attempt);
        const std::uint32_t error = RenameWithoutReplacing(path, candidate);
        if (error == 0) {
            result.status = ScriptStorageLoadStatus::MovedAside;
            result.asidePath = std::move(candidate);
            return result;
        }
        // Only a name that is already taken is worth another attempt. Any other error would meet
        // the next name too, so the file stays and the result is Unusable.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return result;
    }
    return result;
}

}  // namespace vn::config
