#pragma once
// The wait for a Load or Unload script that start-up or shutdown runs while the main thread keeps
// handling messages: check the run every 50 ms, ask the user whether to keep waiting each time the
// time-out passes, and give the run up (to the runner, or detached) when the answer is No.
#include <chrono>

namespace vn::app {

inline constexpr std::chrono::milliseconds kPumpedWaitSlice{50};

// What the wait touches: the message pump, the run, the clock and the question. Thread: main.
class IPumpedScriptWaitHost {
public:
    virtual ~IPumpedScriptWaitHost() = default;
    virtual void PumpMessages() = 0;
    // Waits up to slice for the run; true when it has completed.
    virtual bool WaitForCompletion(std::chrono::milliseconds slice) = 0;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual bool StartupAbortRequested() = 0;
    // The calling thread's dialogs return their cancel result at once (an aborted start-up).
    virtual bool DialogsSuppressed() = 0;
    // The keep-waiting question; true for Yes (also when the box is closed without a button).
    virtual bool AskToKeepWaiting() = 0;
};

enum class PumpedWaitOutcome {
    Completed,  // the run ended; the caller releases it
    Adopted,    // handed to the action runner, which keeps it until it ends (a Load script)
    Detached,   // left to end by itself (any other script)
};

// loadScript: a start-up abort ends the wait at its next check and the run goes to the runner.
// While dialogs are suppressed the question counts as No: its suppressed answer would be Yes, and
// the wait would never end.
PumpedWaitOutcome WaitForPumpedScript(IPumpedScriptWaitHost& host, std::chrono::milliseconds timeout, bool loadScript,
                                      bool askToKeepWaiting);

}  // namespace vn::app
