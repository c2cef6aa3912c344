#pragma once
// One trial run of a script or steps program on a simulated desktop: compiled and verified as a real
// run would be, then run on the virtual machine against the sandbox catalogue, so that every builtin
// it reaches acts on the world, only computes, or fails with "not available in the sandbox". What the
// script would have done is in the world's effects log afterwards.
//
// A run ends at its end, at a failure, after 200,000 instructions, when the world stops (effects log
// full, simulated clock at its limit), or when its stop token is tripped: by the caller's stop or by a
// wall-clock deadline, since one real computing builtin can take seconds and the run holds the control
// channel meanwhile.
//
// Thread: the caller's (the control channel's server thread), synchronously; the deadline and the
// caller's stop are watched from a short-lived thread of its own, which sees the stop within 20 ms.
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Diagnostic.h"
#include "Scripting/Program.h"

namespace vn::sandbox {

class SimulatedDesktop;

enum class DryRunStatus : std::uint8_t {
    Finished = 0,
    CompileError = 1,
    RunError = 2,
    Stopped = 3,        // step limit, full effects log, clock limit, deadline or the caller's stop
    ScriptTooLong = 4,  // from the request handler only
};

inline constexpr std::uint32_t kDryRunStepLimit = 200000;
inline constexpr std::chrono::milliseconds kDryRunDeadline{5000};
inline constexpr std::uint8_t kScriptTextForm = 1;

struct SandboxRunResult {
    DryRunStatus status = DryRunStatus::Finished;
    std::vector<scripting::Diagnostic> diagnostics;
    std::string errorText;           // UTF-8; for RunError and Stopped
    std::uint16_t line = 0xFFFF;     // the line of the instruction the run failed at; 0xFFFF for none
};

// Form 1 is script text, anything else a steps document. The context window id becomes the trigger's
// window when it names a live window of the world.
SandboxRunResult RunSandboxDryRun(std::string_view source, std::uint8_t form, SimulatedDesktop& world,
                                  std::int32_t contextWindowId, std::stop_token stop = {},
                                  std::chrono::milliseconds deadline = kDryRunDeadline);

// The run itself, of a program the verifier accepted against a catalogue as long as the runtime table;
// fills the result's status, error text and line.
void RunVerifiedDryRun(const scripting::Program& program, const scripting::LineTable& lines, SimulatedDesktop& world,
                       std::int32_t contextWindowId, SandboxRunResult& result, std::stop_token stop = {},
                       std::chrono::milliseconds deadline = kDryRunDeadline, std::uint32_t stepLimit = kDryRunStepLimit);

}  // namespace vn::sandbox
