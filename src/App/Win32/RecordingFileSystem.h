#pragma once
// The recordings folder on the real file system: local time, folder creation, status queries, new files
// written through the atomic writer (flushed, never over an existing file), listing and deletion.
//
// Thread: any.
#include "App/Shell/RecordedMacroFiles.h"

namespace vn::app {

class RecordingFileSystem final : public IRecordingFileSystem {
public:
    config::LocalTimeStamp LocalNow() override;
    void CreateFolders(std::u16string_view folder) override;
    config::FileProbe Probe(std::u16string_view path) override;
    std::uint32_t CreateNew(std::u16string_view path, std::string_view bytes) override;
    std::optional<std::vector<RecordingFolderEntry>> List(std::u16string_view folder) override;
    bool Delete(std::u16string_view path) override;
};

}  // namespace vn::app
