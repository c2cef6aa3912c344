#pragma once
// The one process-wide observer of action runs (the plugin host, telling plugins that subscribed when
// runs start and finish). Only the plugin host sets and clears it; the runner calls it on run threads.
// The host clears the pointer and then waits until the in-use count is 0 before it destroys the observer.
//
// Thread: any.
#include <atomic>
#include <cstdint>

#include "Settings/TriggerContext.h"

namespace vn::scripting {

enum class ActionRunOutcome : std::uint8_t { Succeeded = 0, Failed = 1, Stopped = 2 };

class IActionRunObserver {
public:
    virtual ~IActionRunObserver() = default;
    virtual std::uint32_t OnActionRunStarted(const config::TriggerContext& trigger) = 0;
    virtual void OnActionRunFinished(std::uint32_t token, ActionRunOutcome outcome) = 0;
};

struct ActionRunObserverSlot {
    std::atomic<IActionRunObserver*> observer{nullptr};
    std::atomic<std::int32_t> inUse{0};
    // Connected plugins that declared the run-notification capability.
    std::atomic<std::int32_t> subscribers{0};
};

ActionRunObserverSlot& ProcessActionRunObserver() noexcept;

// Clears the observer if it is still `observer` and waits until no run uses it.
void DetachActionRunObserver(IActionRunObserver* observer) noexcept;

}  // namespace vn::scripting
