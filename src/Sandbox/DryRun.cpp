#include "Sandbox/DryRun.h"

#include <condition_variable>
#include <algorithm>
#include <mutex>
#include <thread>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Sandbox/SandboxCatalogue.h"
#include "Sandbox/SimulatedDesktop.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Program.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Scripting/VirtualMachine.h"

namespace vn::sandbox {
namespace {

using scripting::Diagnostic;
using scripting::DiagnosticCode;

// Trips the run's stop source when the deadline passes or the caller stops, whichever comes first;
// ends at once when the run is over first. The watcher waits on a plain flag under its mutex and looks
// at the caller's stop between short slices: no std::stop_callback forwards the stop, since with mingw
// under Wine destroying one while the request runs it can wait for ever.
class RunDeadline {
public:
    RunDeadline(std::stop_source& run, std::stop_token callerStop, std::chrono::milliseconds deadline)
        : watcher_([this, &run, callerStop = std::move(callerStop), deadline] {
              const auto end = std::chrono::steady_clock::now() + deadline;
              std::unique_lock lock(mutex_);
              while (!over_) {
                  const auto now = std::chrono::steady_clock::now();
                  if (now >= end || callerStop.stop_requested()) {
                      run.request_stop();
                      return;
                  }
                  wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, kSlice));
              }
          }) {}
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;
    ~RunDeadline() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }

private:
    static constexpr std::chrono::milliseconds kSlice{20};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread watcher_;  // last: it reaches the members above
};

void AddVerificationFailure(SandboxRunResult& result) {
    result.status = DryRunStatus::CompileError;
    result.diagnostics.emplace_back(DiagnosticCode::FailedSafetyCheck, 0, 0);
}

config::WindowHandle AsTriggerWindow(std::int32_t id) {
    return reinterpret_cast<config::WindowHandle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(id)));
}

}  // namespace

SandboxRunResult RunSandboxDryRun(std::string_view source, std::uint8_t form, SimulatedDesktop& world,
                                  std::int32_t contextWindowId, std::stop_token stop, std::chrono::milliseconds deadline) {
    SandboxRunResult result;
    scripting::Program program;
    scripting::LineTable lines;
    std::vector<std::string> messages;  // the compilers' texts are not part of the answer
    const bool compiled =
        form == kScriptTextForm
            ? scripting::CompileScriptText(source, program, messages, &result.diagnostics, scripting::kScriptTextNormalMode, &lines)
            : scripting::CompileSteps(source, program, messages, &result.diagnostics, &lines);
    if (!compiled) {
        result.status = DryRunStatus::CompileError;
        return result;
    }
    std::vector<std::string> problems;
    if (!scripting::VerifyProgram(program, problems)) {
        AddVerificationFailure(result);
        return result;
    }
    const scripting::BuiltinTable& catalogue = BuildSandboxCatalogue();
    if (catalogue.size() != scripting::GetBuiltinTable().size()) {
        AddVerificationFailure(result);
        return result;
    }

    RunVerifiedDryRun(program, lines, world, contextWindowId, result, std::move(stop), deadline);
    return result;
}

void RunVerifiedDryRun(const scripting::Program& program, const scripting::LineTable& lines, SimulatedDesktop& world,
                       std::int32_t contextWindowId, SandboxRunResult& result, std::stop_token stop,
                       std::chrono::milliseconds deadline, std::uint32_t stepLimit) {
    const scripting::BuiltinTable& catalogue = BuildSandboxCatalogue();
    std::stop_source runStop;
    scripting::ExecutionContext context;
    context.trigger.kind = config::TriggerKind::Gesture;
    if (contextWindowId != 0 && world.FindWindow(contextWindowId)) context.trigger.gesture_window = AsTriggerWindow(contextWindowId);
    context.replacementBuiltinTable = catalogue.data();
    context.sandboxWorld = &world;
    context.stepLimit = stepLimit;
    context.lineTable = &lines;
    context.stopToken = runStop.get_token();

    scripting::ExecutionResult run;
    {
        const RunDeadline watch(runStop, stop, deadline);
        scripting::ExecuteProgram(run, program, context);
    }
    if (run.ok) return;
    if (runStop.stop_requested()) {
        // Stopped from outside the run: the same answer as a run that went on too long.
        result.status = DryRunStatus::Stopped;
        result.errorText = base::Utf16ToUtf8(base::LoadLocalizedString(base::StringId::RunStepLimitExceeded));
    } else {
        result.status = context.stepLimitReached || world.Stopped() ? DryRunStatus::Stopped : DryRunStatus::RunError;
        result.errorText = run.error;
    }
    // The machine records the instruction only at builtin calls: the line of the last call, or of the
    // first instruction when there was none.
    if (context.currentCallInstruction < lines.size()) result.line = lines[context.currentCallInstruction];
}

}  // namespace vn::sandbox
