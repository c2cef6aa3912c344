#pragma once
// The requests about the client's own modes: keeping the session alive (32), ending everything the
// client owns (36), ending a session whose changes were committed (38), and confirming an exit the
// program waits with (62).
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/ControlRequestFraming.h"

namespace vn::app::control {

// False for a type that is not one of these.
bool HandleClientModeRequest(ChannelSession& channel, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                             std::uint16_t& replyType);

}  // namespace vn::app::control
