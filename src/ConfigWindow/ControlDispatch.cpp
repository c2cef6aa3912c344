#include "ConfigWindow/ControlDispatch.h"

#include <algorithm>

namespace vn::app::control {
namespace {

enum class HelloReason : std::uint32_t { Accepted = 0, NoCommonVersion = 1 };

void Hello(const ControlRequest& request, ControlSessionState& session, std::vector<std::uint8_t>& reply,
           std::uint16_t& replyType) {
    const std::optional<std::uint32_t> versions = ReadExactU32(request.payload);
    if (!versions) return;
    const auto minimum = static_cast<std::uint16_t>(*versions & 0xFFFF);
    const auto maximum = static_cast<std::uint16_t>(*versions >> 16);
    session.negotiatedVersion = NegotiateControlVersion(minimum, maximum);
    const bool accepted = session.negotiatedVersion != 0;
    ControlReplyWriter(reply)
        .Begin()
        .U8(accepted ? 1 : 0)
        .U16(session.negotiatedVersion)
        .U32(static_cast<std::uint32_t>(accepted ? HelloReason::Accepted : HelloReason::NoCommonVersion));
    replyType = kHelloReply;
}

}  // namespace

std::uint16_t RequiredControlVersion(std::uint16_t type) noexcept {
    if (type >= 118 && type <= 125) return 2;
    if (type >= 126 && type <= 131) return 3;
    return 1;
}

void DispatchOneMessage(const ControlRequest& request, ControlSessionState& session, std::vector<std::uint8_t>& reply,
                        std::uint16_t& replyType) {
    // The hello is looked up before any rule about odd types: it is type 1, its reply 2.
    if (request.type == kHelloRequest) return Hello(request, session, reply, replyType);
    if (std::max<std::uint16_t>(session.negotiatedVersion, 1) < RequiredControlVersion(request.type)) return;
}

}  // namespace vn::app::control
