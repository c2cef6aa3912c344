#pragma once
// Recorded macro files in the recordings folder: their names (macro_YYYYMMDD_HHMMSS.toml, then "_2" to
// "_99" within one second), the comment header before the steps, the save that never replaces a file,
// and the pruning that keeps only the newest files of that pattern.
//
// Thread: the caller's (the main thread). The file system is a seam: the platform's, or a test's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Storage/ConfigPaths.h"
#include "Storage/FileProbe.h"

namespace vn::app {

struct RecordingFolderEntry {
    std::u16string name;
    bool regularFile = true;
};

class IRecordingFileSystem {
public:
    virtual ~IRecordingFileSystem() = default;
    virtual config::LocalTimeStamp LocalNow() = 0;
    // Creates the folder and its parents; a failure shows later as a failed write.
    virtual void CreateFolders(std::u16string_view folder) = 0;
    virtual config::FileProbe Probe(std::u16string_view path) = 0;
    // Writes a new file (flushed) that must not exist yet: 0 on success, else the system's error.
    virtual std::uint32_t CreateNew(std::u16string_view path, std::string_view bytes) = 0;
    // The folder's own entries; nothing when it cannot be listed.
    virtual std::optional<std::vector<RecordingFolderEntry>> List(std::u16string_view folder) = 0;
    virtual bool Delete(std::u16string_view path) = 0;
};

// The system's error code for "the file exists", used when every name of one second is taken.
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr int kLastRecordingNameSuffix = 99;

// "macro_20260303_140509.toml" for suffix 1, "macro_20260303_140509_2.toml" for 2 and so on.
std::u16string RecordingFileName(const config::LocalTimeStamp& time, int suffix);
// The four comment lines and the blank line, then the steps text.
std::string RecordingFileContent(std::string_view stepsText);
// Whether a folder entry's name is one of ours: longer than 10 characters, "macro_" ... ".toml",
// compared exactly.
bool IsRecordingFileName(std::u16string_view name);

struct RecordingSave {
    bool saved = false;
    std::u16string path;      // the file written, or the one that could not be
    std::uint32_t error = 0;  // of a failed save
};

// Creates the folder, finds the first free name of this second and writes the file. A name whose
// existence cannot be read, or all 99 taken, fails the save: an existing recording is never replaced.
RecordingSave SaveRecordingFile(IRecordingFileSystem& files, std::u16string_view folder, std::string_view stepsText);

// Deletes the oldest recording files beyond `retention` (0 keeps all); other files stay. Failures to
// list or delete are ignored.
void PruneRecordingFiles(IRecordingFileSystem& files, std::u16string_view folder, std::uint32_t retention);

}  // namespace vn::app
