#pragma once
// How a dispatched trigger's action is started: with a before or an after body as one run of the three
// parts under the time-out, otherwise the action body alone. The modifier word carries the trigger's held
// modifiers in its low 16 bits and, in bit 16, whether the run releases them first and restores them
// after.
//
// Thread: any (the input event worker, the main thread).
#include <chrono>
#include <cstdint>

#include "Input/DeferredRunQueue.h"
#include "Scripting/Actions/ActionRunner.h"

namespace vn::input {

inline constexpr std::uint32_t kReleaseModifiersBit = 0x10000;

// The modifiers a run releases, or none when bit 16 is clear.
scripting::ActionRunner::OptionalModifiers ModifiersToRelease(std::uint32_t modifierWord);

void RunTriggeredAction(scripting::ActionRunner& runner, const config::ActionBody* before,
                        const config::ActionBody& body, const config::ActionBody* after,
                        config::TriggerContext context, std::chrono::milliseconds timeout,
                        std::uint32_t modifierWord);

// How a deferred-run queue runs a request on the runner: to its end, or until the queue's stop token fires.
DeferredRunQueue::RunAndWait RunRequestsOn(scripting::ActionRunner& runner);

}  // namespace vn::input
