#pragma once
// The control channel's request table: the version each request type needs, and the dispatch of one
// request that passed the transport's checks to its handler, which fills the reply. Requests have even
// types and their replies the next odd one; a type without a handler, an odd one or 0 gets no reply.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <stop_token>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/ConfigChannelHost.h"
#include "ConfigWindow/DryRunRequests.h"
#include "ConfigWindow/PasswordRequestsHost.h"
#include "ConfigWindow/PluginRequestsHost.h"
#include "ConfigWindow/PresentationRequestsHost.h"
#include "ConfigWindow/ControlRequestFraming.h"

namespace vn::app::control {

inline constexpr std::uint16_t kHelloRequest = 1;
inline constexpr std::uint16_t kHelloReply = 2;

// 2 for types 118 to 125, 3 for 126 to 131, else 1.
std::uint16_t RequiredControlVersion(std::uint16_t type) noexcept;

// The table. The hello negotiates the session's version (stored even when refused) before its reply is
// built, so the reply's header already carries it; every other type is served only at its version
// (the negotiated one, 1 when none was) and gets no reply until its handler is in the table. Without a
// host only the hello, the script check and the dry run are answered; without a dry run (null) request 88
// gets no reply, and without a channel session no session request is answered.
struct ControlServices {
    IConfigChannelHost* host = nullptr;
    IDryRunRequests* dryRun = nullptr;
    ChannelSession* channel = nullptr;
    IPasswordRequestsHost* passwords = nullptr;
    ICommitHost* commit = nullptr;
    IPluginRequestsHost* plugins = nullptr;
    IPresentationRequestsHost* presentation = nullptr;
    // The server's stop: a dry run in progress ends with it.
    std::stop_token stop = {};
};
void DispatchOneMessage(const ControlRequest& request, ControlSessionState& session, const ControlServices& services,
                        std::vector<std::uint8_t>& reply, std::uint16_t& replyType);

}  // namespace vn::app::control
