/*
 * Runs an action body on the given runner while the calling thread waits for its result, the
 * deadline or its own stop. Every way out of the wait loop leads through the stop request and the
 * join.
 */
#include "Builtins/Macro/MacroPlayback.h"

#include <algorithm>
#include <future>

namespace vn::scripting {
namespace {

constexpr std::chrono::milliseconds kWaitSlice(50);

}  // namespace

bool PlayAndWait(ActionRunner& runner, const config::ActionBody& body, const config::TriggerContext& trigger,
                 std::chrono::milliseconds timeout, std::stop_token callerStopToken) {
    ActionRun run = runner.StartAction(body, trigger, {}, std::nullopt);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool finished = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || callerStopToken.stop_requested()) break;
        const auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now, kWaitSlice);
        if (run.completion.wait_for(slice) == std::future_status::ready) {
            finished = true;
            break;
        }
    }
    // The result is fetched only once it is ready; otherwise get() would block past the deadline.
    const bool value = finished && run.completion.get();
    // An overrunning or abandoned replay is over when the caller goes on.
    run.thread.request_stop();
    // This join has no time limit, so the call can outlast the timeout until the run reacts to the
    // stop.
    if (run.thread.joinable()) run.thread.join();
    return value;
}

}  // namespace vn::scripting
