#pragma once
// Request 88: the configuration window's trial run of a script or steps program on a simulated desktop,
// answered by the sandbox. The run holds the channel while it runs; the server's stop ends it.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vn::app::control {

inline constexpr std::uint16_t kDryRunRequest = 88;
inline constexpr std::uint16_t kDryRunReply = 89;

class IDryRunRequests {
public:
    virtual ~IDryRunRequests() = default;
    // Reply 89's bytes; none for a payload the run refuses (no reply). A stop request ends the run.
    virtual std::optional<std::vector<std::uint8_t>> AnswerDryRun(std::span<const std::uint8_t> payload, std::stop_token stop) = 0;
};

}  // namespace vn::app::control
