#pragma once
// Request 88 and reply 89: the configuration window's description of a desktop and a program to try
// on it, read into a SimulatedDesktop, and what the run did, written back. A request that breaks any
// rule of its layout gets no reply at all.
//
// Thread: the control channel's server thread, one request at a time.
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "ConfigWindow/DryRunRequests.h"
#include "Sandbox/DryRun.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {

inline constexpr std::size_t kMaxDryRunScriptUnits = 8000;

struct DryRunRequest {
    std::u16string script;
    std::uint8_t form = kScriptTextForm;
    std::int32_t contextWindowId = 0;
    SimulatedDesktop world;
};

// The request with its world built, or none when the payload breaks a rule.
std::optional<DryRunRequest> ReadDryRunRequest(std::span<const std::uint8_t> payload);

// Reply 89 from the run's result and the world's effects log, within one message.
std::vector<std::uint8_t> WriteDryRunReply(const SandboxRunResult& result, const SimulatedDesktop& world);

// What the control channel calls for request 88.
class SandboxDryRunRequests final : public app::control::IDryRunRequests {
public:
    std::optional<std::vector<std::uint8_t>> AnswerDryRun(std::span<const std::uint8_t> payload, std::stop_token stop) override;
};

}  // namespace vn::sandbox
