#pragma once
// One request of the configuration window, taken from the shared request region and, when it has an
// answer, its reply put into the response region. The client can change the shared bytes at any moment,
// so the request is copied once, between two reads of its sequence, into a private buffer that every
// check and the handler read; that buffer is zeroed on every way out (requests carry passwords).
//
// Region layout: u16 message length at 0, the 28-byte header at 2 (its sequence at 26, the publication
// flag: written 0 first and its value last, with full fences between), the payload at 30.
//
// Thread: the control channel's server thread (one request at a time).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {

// What the server keeps between requests: the last pair handled (a request is handled once) and the
// version negotiated under the token that last reached it.
struct ControlSessionState {
    SessionToken lastToken{};
    std::uint32_t lastSequence = 0;
    SessionToken negotiatedToken{};
    std::uint16_t negotiatedVersion = 0;  // 0: none; served as 1
};

struct ControlRequest {
    std::span<const std::uint8_t> payload;
    std::uint16_t type = 0;
    std::uint16_t headerVersion = 0;  // as the client wrote it; not consulted
};

// Decides the reply: sets the reply type (0: no reply) and fills the reply bytes. It may change the
// negotiated version (the hello does), which the reply's header then carries.
using ControlDispatcher =
    std::function<void(const ControlRequest& request, ControlSessionState& session, std::vector<std::uint8_t>& reply,
                       std::uint16_t& replyType)>;

enum class ControlRequestOutcome : std::uint8_t {
    Dropped,       // not published, malformed, unauthorised or already handled: nothing changed
    NoReply,       // handled without an answer
    Replied,       // the reply is in the response region
    ReplyTooLong,  // over 32,740 payload bytes: not written
};

// `attachToken` is asked only once the request is well formed; none while no client is attached.
ControlRequestOutcome HandleOneControlRequest(std::span<std::uint8_t> requestRegion, std::span<std::uint8_t> responseRegion,
                                              const std::function<std::optional<SessionToken>()>& attachToken,
                                              ControlSessionState& session, const ControlDispatcher& dispatch);

// Compared byte by byte without stopping at the first difference, so the time taken tells nothing.
bool SameToken(const SessionToken& a, const SessionToken& b) noexcept;

}  // namespace vn::app::control
