#pragma once
// The requests about the password of the user's files: their protection state (40), setting a password
// (42), changing it (44), removing it (46), bringing a partly protected set to one state (48), and the
// lifetime of the password cache (54). They keep the edit session's password in step with the files, so
// a commit after them needs no password of its own. Each reply type is the request type plus one; a
// payload of the wrong form gets no reply.
//
// Every password received is wiped on every way out. Requests 42 to 48 and 54 hold the
// password-operation lock until their reply is built, so none overlaps a commit, a queued save or the
// tray's password operations.
// Thread: the control channel's server thread.
#include <cstdint>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/ControlRequestFraming.h"
#include "ConfigWindow/PasswordRequestsHost.h"

namespace vn::app::control {

// False for a type that is not one of these (nothing changed then).
bool HandlePasswordRequest(ChannelSession& channel, IPasswordRequestsHost& host, const ControlRequest& request,
                           std::vector<std::uint8_t>& reply, std::uint16_t& replyType);

}  // namespace vn::app::control
