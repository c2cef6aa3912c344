/*
 * Alternates message pumping with short completion checks until the script ends, a start-up abort
 * is seen, or a passed deadline leads to giving the run up.
 */
#include "App/Shell/PumpedScriptWait.h"

namespace vn::app {

PumpedWaitOutcome WaitForPumpedScript(IPumpedScriptWaitHost& host, std::chrono::milliseconds timeout, bool loadScript,
                                      bool askToKeepWaiting) {
    const PumpedWaitOutcome givenUp = loadScript ? PumpedWaitOutcome::Adopted : PumpedWaitOutcome::Detached;
    auto deadline = host.Now() + timeout;
    for (;;) {
        do {
            host.PumpMessages();
            // Completion is tested before the abort and the deadline, so even a zero time-out
            // gives the run one slice.
            if (host.WaitForCompletion(kPumpedWaitSlice)) return PumpedWaitOutcome::Completed;
            if (loadScript && host.StartupAbortRequested()) return PumpedWaitOutcome::Adopted;
        } while (host.Now() < deadline);

        if (loadScript && host.StartupAbortRequested()) return PumpedWaitOutcome::Adopted;
        if (!askToKeepWaiting || host.DialogsSuppressed()) return givenUp;
        if (!host.AskToKeepWaiting()) return givenUp;
        // Counted from the answer, so the time the question stood open is not charged to the run.
        deadline = host.Now() + timeout;
    }
}

}  // namespace vn::app
