#pragma once
// How MacroPlayTemporary plays the temporary macro: as a run of its own on the application's action
// runner, which the shell registers while it exists (none registered: nothing is played).
//
// Thread: any run thread.
#include <chrono>
#include <stop_token>

#include "Scripting/Actions/ActionRunner.h"
#include "Settings/Action.h"
#include "Settings/TriggerContext.h"

namespace vn::scripting {

// The registered runner must outlive every run; null unregisters it.
void SetMacroPlaybackRunner(ActionRunner* runner) noexcept;

// Starts the body and waits for its result at most `timeout`, in slices of at most 50 ms that look at the
// caller's stop token. A result in time is the run's own; a time-out or a stopped caller gives false.
// Either way the played run is asked to stop and its thread has ended when this returns.
bool PlayAndWait(ActionRunner& runner, const config::ActionBody& body, const config::TriggerContext& trigger,
                 std::chrono::milliseconds timeout, std::stop_token callerStopToken);

}  // namespace vn::scripting
