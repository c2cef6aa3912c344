#pragma once
// A pause between typed characters or keys that a run's stop request cuts short. The token is polled
// every 50 ms at most rather than waited on (a stop callback wait can hang under some runtimes).
//
// Thread: any run thread.
#include <chrono>
#include <stop_token>

namespace vn::scripting {

// False when the run was asked to stop before or during the pause; a pause of 0 (or less) checks
// nothing and returns true.
bool SleepUnlessStopped(std::chrono::milliseconds pause, const std::stop_token& stopToken);

}  // namespace vn::scripting
