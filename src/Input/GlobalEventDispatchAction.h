#pragma once
// The second action of the input chain: runs the body of the global mouse-button and wheel events that
// the mouse hook queued (it decided there whether the input itself was swallowed). Button bodies start at
// once; wheel bodies go through the axis's deferred-run queue after the window-relative exclusion zones
// and the event's throttle.
//
// Thread: the input event worker (OnEvent); constructed and destroyed on the main thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Input/ActiveProfile.h"
#include "Input/DeferredRunQueue.h"
#include "Input/UserAction.h"
#include "Settings/Settings.h"
#include "Settings/TriggerContext.h"

namespace vn::input {

class ApplicationGroupIndex;

class GlobalEventDispatchAction final : public IUserAction {
public:
    // Starts a body now (the action runner's RunAction, no print sink, no modifier release).
    using RunNow = std::function<void(const config::ActionBody& body, config::TriggerContext context)>;
    // Queues a wheel body on the axis's deferred-run queue; false when it was not queued.
    using QueueWheelRun =
        std::function<bool(bool horizontal, const config::ActionBody& body, config::TriggerContext context)>;

    GlobalEventDispatchAction(std::shared_ptr<const config::Settings> settings,
                              std::shared_ptr<const ApplicationGroupIndex> index, RunNow runNow,
                              QueueWheelRun queueWheelRun, std::function<bool()> trainingActive,
                              const IActiveProfileSource& profile);

    HandleResult OnEvent(const InputEvent& event) override;

    // The wheel bodies' queues, one per enabled wheel event, owned by the returned function (and so by
    // the action that holds it): they go, discarding what waits, when the action is replaced.
    static QueueWheelRun MakeWheelQueues(const config::Settings& settings, DeferredRunQueue::RunAndWait run,
                                         DeferredRunQueue::GenerationSource generation);

private:
    const config::GlobalEvent* FindEvent(config::GlobalEventKind kind) const;
    bool WheelInWindowZone(const struct WheelAtPoint& wheel) const;

    std::shared_ptr<const config::Settings> settings_;
    std::shared_ptr<const ApplicationGroupIndex> index_;
    RunNow runNow_;
    QueueWheelRun queueWheelRun_;
    std::function<bool()> trainingActive_;
    const IActiveProfileSource& profile_;  // outlives the action (the shell's holder)
    std::optional<InputTime> lastWheelRun_[2];  // vertical, horizontal
};

}  // namespace vn::input
