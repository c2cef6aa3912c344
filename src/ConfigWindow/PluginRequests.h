#pragma once
// The configuration window's management of plugins: listing them (10), adding (12), removing (14),
// enabling (16), re-arming one the watchdog disabled (18), allowing engine call-backs (84), a page of
// its builtins (86) or, from protocol version 3, of its events (126), opening its settings window (90)
// and exchanging settings with it (106). Each reply type is the request type plus one; a payload of the
// wrong form gets no reply.
//
// The settings request after the id of request 106 is read with the settings exchange's own
// DecodePluginSettingRequest (its tests and fuzzer cover it), so what the window may ask and what is
// forwarded to the plugin are held to one set of rules.
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ControlRequestFraming.h"
#include "ConfigWindow/PluginRequestsHost.h"

namespace vn::app::control {

// False for a type that is not one of these (nothing changed then).
bool HandlePluginRequest(IPluginRequestsHost& host, std::uint16_t negotiatedVersion, const ControlRequest& request,
                         std::vector<std::uint8_t>& reply, std::uint16_t& replyType);

}  // namespace vn::app::control
