// The dry run from any bytes, two ways, chosen by the first byte's top bit. Set: the rest is a request
// 88 payload; an accepted one must have built a world within its limits, and a short script in it runs
// to a reply within one message. Clear: the rest is a program decoded as the machine's fuzz target
// decodes one, against the sandbox catalogue, run on a small desktop; a verified program ends finished,
// failed or stopped, within the step, effects and clock limits, and its reply fits one message.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "ProgramFromBytes.h"
#include "Sandbox/DryRun.h"
#include "Sandbox/DryRunRequest.h"
#include "Sandbox/SandboxCatalogue.h"
#include "Sandbox/SimulatedDesktop.h"

#include "../tests/Sandbox/SampleDesktop.h"

namespace {

using namespace vn::sandbox;

constexpr std::size_t kMaxReply = 32740;
constexpr std::size_t kRunnableScriptUnits = 256;

void Check(bool holds) {
    if (!holds) std::abort();
}

void CheckLimits(const SimulatedDesktop& world) {
    Check(world.Monitors().size() <= kMaxMonitors && world.Windows().size() <= kMaxWindows);
    Check(world.Effects().size() <= kMaxEffects);
    Check(world.ClockMs() >= 0 && world.ClockMs() <= kMaxClockMs);
    Check(world.ClipboardText().size() <= kMaxWorldText);
    std::size_t live = 0;
    for (const SandboxWindowSpec& window : world.Windows()) {
        Check(window.title.size() <= kMaxWorldText && window.text.size() <= kMaxWorldText);
        live += window.closed ? 0 : 1;
    }
    Check(world.ZOrder().size() == live);
    for (const std::int32_t id : world.ZOrder()) Check(world.FindWindow(id) != nullptr);
    for (const SandboxEffect& effect : world.Effects()) Check(effect.time >= 0 && effect.text.size() <= kMaxEffectText);
}

void Request(std::span<const std::uint8_t> payload) {
    std::optional<DryRunRequest> request = ReadDryRunRequest(payload);
    if (!request) return;
    Check(!request->world.Monitors().empty());
    CheckLimits(request->world);
    if (request->script.size() > kRunnableScriptUnits) return;
    SandboxDryRunRequests service;
    const std::optional<std::vector<std::uint8_t>> reply = service.AnswerDryRun(payload, {});
    Check(reply.has_value() && reply->size() <= kMaxReply && !reply->empty() && (*reply)[0] <= 4);
}

void Program(vn::fuzzing::Reader& in, std::uint8_t mode) {
    vn::scripting::Program program;
    const std::uint32_t stepLimit = vn::fuzzing::DecodeProgram(in, mode, program, BuildSandboxCatalogue());
    std::vector<std::string> problems;
    if (!vn::scripting::VerifyProgram(program, problems)) return;
    SimulatedDesktop world = SampleDesktop();
    const vn::scripting::LineTable lines(program.instructions.size(), 0);
    SandboxRunResult result;
    // Programs that make texts get a short limit, as in the machine's own target: a loop that keeps
    // doubling a text could otherwise hold a copy of 256 MB on every stack slot.
    bool makesText = false;
    for (const vn::scripting::Value& constant : program.constants) makesText = makesText || constant.IsText();
    for (const vn::scripting::Instruction& instruction : program.instructions)
        makesText = makesText || instruction.opcode == static_cast<std::uint8_t>(vn::scripting::OpCode::CallBuiltin);
    RunVerifiedDryRun(program, lines, world, 101, result, {}, std::chrono::milliseconds(2000),
                      makesText ? 1 + stepLimit % 80 : stepLimit);
    Check(result.status == DryRunStatus::Finished || result.status == DryRunStatus::RunError ||
          result.status == DryRunStatus::Stopped);
    Check((result.status == DryRunStatus::Finished) == result.errorText.empty());
    CheckLimits(world);
    Check(WriteDryRunReply(result, world).size() <= kMaxReply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 0x80) != 0) {
        Request(std::span<const std::uint8_t>(data + 1, size - 1));
        return 0;
    }
    vn::fuzzing::Reader in(data, size);
    const std::uint8_t mode = in.Byte();
    Program(in, mode & 0x03);
    return 0;
}
