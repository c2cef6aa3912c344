/*
 * Hands out a null service and leaves the run starter unused.
 */
#include "Scripting/FolderWatches/FolderWatchService.h"

namespace vn::scripting {

std::unique_ptr<IScriptFolderWatchService> CreateFolderWatchService(IScriptRunStarter&) {
    return std::make_unique<NullScriptFolderWatchService>();
}

}  // namespace vn::scripting
