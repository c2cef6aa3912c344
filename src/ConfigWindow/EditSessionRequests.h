#pragma once
// The edit session's own requests: opening it (30), the download of the staged config.toml text in
// chunks (56), its upload in chunks (58, 60), and from protocol version 2 the same for autocorrect.txt
// (118, 120, 122) and its state (124). Each reply type is the request type plus one; a payload of the
// wrong form gets no reply.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/ControlRequestFraming.h"

namespace vn::app::control {

// False for a type that is not one of these (nothing changed then).
bool HandleEditSessionRequest(ChannelSession& channel, std::uint16_t negotiatedVersion, const ControlRequest& request,
                              std::vector<std::uint8_t>& reply, std::uint16_t& replyType);

}  // namespace vn::app::control
