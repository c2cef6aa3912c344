#pragma once
// How the script services start the runs of their timers, folder watches and serial monitors. Services
// never run script code on their own threads: each firing is a new "script" run through the action
// runner. Tests put a recording starter in the runner's place.
//
// Thread: any; the runner is safe from any thread.
#include "Scripting/Actions/ActionRunner.h"
#include "Settings/Action.h"
#include "Settings/TriggerContext.h"

namespace vn::scripting {

class IScriptRunStarter {
public:
    virtual ~IScriptRunStarter() = default;
    // Fire and forget: no print sink, Safe Mode not allowed, no held modifiers to release.
    virtual void RunAction(const config::ActionBody& body, config::TriggerContext trigger) = 0;
    // A run the caller waits for (serial monitors); a missing engine completes it with false.
    virtual ActionRun StartAction(const config::ActionBody& body, config::TriggerContext trigger) = 0;
    // Hands a run the caller stops waiting for to the runner, which keeps it stoppable.
    virtual void AdoptRun(ActionRun run) = 0;
};

class ActionRunnerStarter final : public IScriptRunStarter {
public:
    explicit ActionRunnerStarter(ActionRunner& runner) : runner_(runner) {}
    void RunAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        runner_.RunAction(body, std::move(trigger), {}, false, std::nullopt);
    }
    ActionRun StartAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        return runner_.StartAction(body, std::move(trigger), {}, std::nullopt);
    }
    void AdoptRun(ActionRun run) override { runner_.AdoptRun(std::move(run)); }

private:
    ActionRunner& runner_;
};

}  // namespace vn::scripting
