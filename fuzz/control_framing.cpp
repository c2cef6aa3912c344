// What the configuration window (or anything that opened the mapping) can put into the request region:
// any bytes. The server either drops the request without touching the response region, or hands a
// payload that matches the stated lengths to its handler, and a reply it writes is whole and published
// under the request's sequence. Input: the request region's first bytes (the rest stays zero); the
// attached token is the one the header carries when the first input byte is odd, else another one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "ConfigWindow/ControlRequestFraming.h"

namespace {

using namespace vn::app::control;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t Load32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> request(kRegionSize, 0);
    std::vector<std::uint8_t> response(kRegionSize, 0);
    std::memcpy(request.data(), data, std::min(size, kRegionSize));
    SessionToken token{};
    std::memcpy(token.data(), request.data() + 10, kTokenSize);
    if (size == 0 || (data[0] & 1) == 0) token[0] ^= 0x5A;
    ControlSessionState session;
    std::size_t payloadSize = 0;
    bool dispatched = false;
    const ControlRequestOutcome outcome = HandleOneControlRequest(
        request, response, [&] { return std::optional<SessionToken>(token); }, session,
        [&](const ControlRequest& r, ControlSessionState&, std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
            dispatched = true;
            payloadSize = r.payload.size();
            Check(payloadSize <= kMaxPayloadSize && payloadSize == Load32(request, 2));
            reply.assign(r.payload.begin(), r.payload.end());
            replyType = r.type % 3 == 0 ? 0 : static_cast<std::uint16_t>(r.type + 1);
        });
    if (outcome == ControlRequestOutcome::Dropped) {
        Check(!dispatched && response == std::vector<std::uint8_t>(kRegionSize, 0));
        return 0;
    }
    Check(dispatched && Load32(request, 26) != 0);
    if (outcome == ControlRequestOutcome::Replied) {
        Check(Load32(response, 26) == Load32(request, 26));
        Check(std::size_t(response[0] | response[1] << 8) == kHeaderSize + payloadSize);
        Check(std::memcmp(response.data() + 30, request.data() + 30, payloadSize) == 0);
    }
    return 0;
}
