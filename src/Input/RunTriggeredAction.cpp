/*
 * Starts a dispatched trigger's action on the runner at once, or wraps the runner in a function
 * with which a deferred queue runs its requests and waits for them. Both paths decode the modifier
 * word through ModifiersToRelease, so a queued action releases the same keys as an immediate one.
 */
#include "Input/RunTriggeredAction.h"

namespace vn::input {

scripting::ActionRunner::OptionalModifiers ModifiersToRelease(std::uint32_t modifierWord) {
    if ((modifierWord & kReleaseModifiersBit) == 0) return std::nullopt;
    // 0x10002 gives modifier bits 0x0002, and 0x0002 alone gave nullopt above. 0x10000 gives an
    // engaged optional with no bits set, which differs from nullopt.
    return static_cast<config::ModifierBits>(modifierWord & 0xFFFF);
}

void RunTriggeredAction(scripting::ActionRunner& runner, const config::ActionBody* before,
                        const config::ActionBody& body, const config::ActionBody* after,
                        config::TriggerContext context, std::chrono::milliseconds timeout,
                        std::uint32_t modifierWord) {
    if (before || after) {
        if (auto run = runner.LaunchBeforeAfterRun(before, body, after, std::move(context), timeout,
                                                   ModifiersToRelease(modifierWord)))
            runner.AddRun(std::move(*run));
        return;
    }
    runner.RunAction(body, std::move(context), {}, false, ModifiersToRelease(modifierWord));
}

DeferredRunQueue::RunAndWait RunRequestsOn(scripting::ActionRunner& runner) {
    // The runner is captured by reference, so it must outlive the returned function and its
    // copies.
    return [&runner](const RunRequest& request, std::stop_token stop) {
        runner.RunWithBeforeAfterAndWait(request.before ? &*request.before : nullptr, request.body,
                                         request.after ? &*request.after : nullptr, request.context,
                                         std::chrono::milliseconds(request.timeoutMs),
                                         ModifiersToRelease(request.modifierWord), std::move(stop));
    };
}

}  // namespace vn::input
