#pragma once
// The script services that outlive a run (timers, folder watches, serial ports and monitors), owned by
// the input side next to the action runner they start runs through, and registered for the builtins
// while they exist. Recovery deletes what scripts set up (ports opened for scripts stay open); a stop of
// all actions drops the lines waiting for monitors; teardown unregisters the services and shuts them
// down, serial ports first, then folder watches, then timers, while the runner still exists.
//
// Thread: main for construction, recovery and teardown; the services themselves are safe from any thread.
#include <memory>

#include "Builtins/Snippet/SnippetRunner.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Scripting/Serial/ScriptSerialPortManager.h"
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

    // The stop-all-actions recovery: every timer, folder watch and serial monitor goes.
    void DeleteAll();
    // A stop of all actions: the monitors' waiting lines and running scripts go; the monitors stay.
    void DiscardQueuedMonitorLines();
    void Shutdown();

private:
    scripting::ActionRunnerStarter starter_;
    ActionRunnerSnippets snippets_;
    scripting::ScriptTimerManager timers_;
    std::unique_ptr<scripting::IScriptFolderWatchService> folderWatches_;
    std::unique_ptr<scripting::ISerialPortSystem> serialSystem_;
    scripting::ScriptSerialPortManager serialPorts_;
    bool shutDown_ = false;
};

}  // namespace vn::app
