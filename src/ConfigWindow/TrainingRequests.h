#pragma once
// Gesture training for the configuration window: switching it (22, only on while an edit session is
// open), its state (24), and the points of the last stroke drawn while it was on (26).
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/ConfigChannelHost.h"
#include "ConfigWindow/ControlRequestFraming.h"

namespace vn::app::control {

// False for a type that is not one of these. channel may be null (no session can be open then).
bool HandleTrainingRequest(IConfigChannelHost& host, const ChannelSession* channel, const ControlRequest& request,
                           std::vector<std::uint8_t>& reply, std::uint16_t& replyType);

}  // namespace vn::app::control
