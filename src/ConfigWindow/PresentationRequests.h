#pragma once
// The configuration window's presentation requests: a plugin's preview and style demo (78, 80, 82, 102,
// 104), who presents the trail, the hints and script messages (94), the renderer plugin (96), its
// styles (98, 100), the draw buttons' trails (108, 110) and the shuffle list (112). Each reply type is the
// request type plus one; a payload of the wrong form gets no reply.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ControlRequestFraming.h"
#include "ConfigWindow/PresentationRequestsHost.h"

namespace vn::app::control {

// False for a type that is not one of these.
bool HandlePresentationRequest(IPresentationRequestsHost& host, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                               std::uint16_t& replyType);

}  // namespace vn::app::control
