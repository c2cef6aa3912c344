#pragma once
// The input side until the hooks and trigger dispatch are part of this build: it owns the action runner
// for the program's whole run, as the hook manager will, and does the runner's part of the manager's
// duties (stop all actions, stop on Stop) and owns the script services as the manager will (built after
// the runner, shut down before it); no hook is installed and no trigger is dispatched.
//
// Thread: main, like the hook manager; the runner itself is safe from any thread.
#include <functional>

#include "App/Services/IInputHookManager.h"
#include "App/Shell/ScriptServiceHost.h"
#include "Scripting/Actions/ActionRunner.h"

namespace vn::app {

class InputStandIn final : public NullInputHookManager {
public:
    // onLimitReached runs on the launching thread when a run starts at the concurrency limit: it posts
    // the recovery message (WM_APP+0x19) to the main window.
    explicit InputStandIn(std::function<void()> onLimitReached);

    scripting::ActionRunner* Runner() override { return &runner_; }

    // Stops and collects the runner's runs (500 ms); the script services would stay with keepScriptServices.
    void Stop(bool keepScriptServices) override;
    void StopAllActions() override { runner_.RequestStopAll(); }
    // The runner's part of the recovery: what scripts set up to run later goes.
    void TriggerRecovery() override { scriptServices_.DeleteAll(); }

private:
    scripting::ActionRunner runner_;
    ScriptServiceHost scriptServices_{runner_};  // after the runner: torn down first
};

}  // namespace vn::app
