/*
 * Builds the script services around one action runner and publishes them through process-wide
 * setters, where builtins find them until Shutdown withdraws them.
 */
#include "App/Shell/ScriptServiceHost.h"

#include "Builtins/Macro/MacroPlayback.h"
#include "Scripting/FolderWatches/FolderWatchService.h"

namespace vn::app {

ScriptServiceHost::ScriptServiceHost(scripting::ActionRunner& runner)
    : starter_(runner),
      snippets_(runner),
      timers_(starter_),
      folderWatches_(scripting::CreateFolderWatchService(starter_)),
      serialSystem_(scripting::CreateSerialPortSystem()),
      serialPorts_(starter_, *serialSystem_) {
    // These are pointers to members, so they are registered only once every member is built and
    // must be withdrawn before the members are destroyed.
    scripting::SetProcessScriptServices({&timers_, folderWatches_.get(), &serialPorts_});
    scripting::SetSnippetRunner(&snippets_);
    scripting::SetMacroPlaybackRunner(&runner);
}

ScriptServiceHost::~ScriptServiceHost() { Shutdown(); }

void ScriptServiceHost::DeleteAll() {
    timers_.DeleteAll();
    folderWatches_->DeleteAll();
    serialPorts_.DeleteAllMonitors();
}

void ScriptServiceHost::DiscardQueuedMonitorLines() { serialPorts_.DiscardQueuedMonitorLines(); }

void ScriptServiceHost::Shutdown() {
    // The destructor calls this again after an explicit Shutdown; the flag keeps the registrations
    // and services from being touched twice.
    if (shutDown_) return;
    shutDown_ = true;
    // Builtins called from here on find no service and refuse.
    scripting::SetProcessScriptServices({});
    scripting::SetSnippetRunner(nullptr);
    scripting::SetMacroPlaybackRunner(nullptr);
    serialPorts_.Shutdown();
    folderWatches_->Shutdown();
    timers_.Shutdown();
}

}  // namespace vn::app
