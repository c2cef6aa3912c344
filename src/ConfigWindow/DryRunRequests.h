#pragma once
// Request 88: the configuration window's trial run of a script or steps program on a simulated desktop.
// The sandbox answers it; until it is part of the program nothing does, and the request gets no reply.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vn::app::control {

inline constexpr std::uint16_t kDryRunRequest = 88;
inline constexpr std::uint16_t kDryRunReply = 89;

class IDryRunRequests {
public:
    virtual ~IDryRunRequests() = default;
    // Reply 89's bytes; none for a payload the run refuses (no reply).
    virtual std::optional<std::vector<std::uint8_t>> AnswerDryRun(std::span<const std::uint8_t> payload) = 0;
};

class NullDryRunRequests final : public IDryRunRequests {
public:
    std::optional<std::vector<std::uint8_t>> AnswerDryRun(std::span<const std::uint8_t>) override { return std::nullopt; }
};

}  // namespace vn::app::control
