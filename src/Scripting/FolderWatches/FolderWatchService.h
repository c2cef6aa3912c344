#pragma once
// Makes the process's folder-watch service: Windows reports folder changes through a completion port;
// the native build has no such service and refuses every watch.
#include <memory>

#include "Scripting/Services/ScriptRunStarter.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {

std::unique_ptr<IScriptFolderWatchService> CreateFolderWatchService(IScriptRunStarter& runner);

}  // namespace vn::scripting
