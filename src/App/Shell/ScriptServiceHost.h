#pragma once
// The script services that outlive a run (timers, folder watches), owned by the input side next to the
// action runner they start runs through, and registered for the builtins while they exist. Recovery
// deletes what scripts set up; teardown unregisters them and shuts them down, folder watches before
// timers, while the runner still exists.
//
// Thread: main for construction, recovery and teardown; the services themselves are safe from any thread.
#include <memory>

#include "Builtins/Snippet/SnippetRunner.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Scripting/Services/ScriptRunStarter.h"
#include "Scripting/Timers/ScriptTimerManager.h"

namespace vn::app {

// SnippetExecuteScript's runs go through the same action runner.
class ActionRunnerSnippets final : public scripting::ISnippetRunner {
public:
    explicit ActionRunnerSnippets(scripting::ActionRunner& runner) : runner_(runner) {}
    bool RunAndWait(const config::ActionBody& body, const config::TriggerContext& trigger,
                    std::stop_token callerStopToken) override {
        return runner_.RunActionAndWait(body, trigger, std::move(callerStopToken));
    }

private:
    scripting::ActionRunner& runner_;
};

class ScriptServiceHost {
public:
    explicit ScriptServiceHost(scripting::ActionRunner& runner);
    // Shuts down what Shutdown has not.
    ~ScriptServiceHost();
    ScriptServiceHost(const ScriptServiceHost&) = delete;
    ScriptServiceHost& operator=(const ScriptServiceHost&) = delete;

    // The stop-all-actions recovery: every timer and folder watch goes.
    void DeleteAll();
    void Shutdown();

private:
    scripting::ActionRunnerStarter starter_;
    ActionRunnerSnippets snippets_;
    scripting::ScriptTimerManager timers_;
    std::unique_ptr<scripting::IScriptFolderWatchService> folderWatches_;
    bool shutDown_ = false;
};

}  // namespace vn::app
