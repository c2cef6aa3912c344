/*
 * Answers the requests with which the client keeps, ends or confirms something, and sets the reply
 * type to the request's number plus one, so 36 is answered by 37. A payload that cannot be read
 * still counts as handled, but leaves reply and reply type untouched. The ending itself is left to
 * ChannelSession; the code here decides whether it may run and which status goes back.
 */
#include "ConfigWindow/ClientModeRequests.h"

#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {
namespace {

enum class KeepAliveStatus : std::uint32_t { SessionOpen = 0, NoSession = 1 };
enum class EndCommittedResult : std::uint32_t { Ended = 0, NoSession = 1, UncommittedSnapshot = 2 };
enum class ConfirmExitResult : std::uint8_t { ExitProceeds = 0, NonePending = 1 };

void KeepSessionAlive(ChannelSession& channel, std::uint32_t value, std::vector<std::uint8_t>& reply) {
    ConfigEditSession& session = channel.Session();
    KeepAliveStatus status = KeepAliveStatus::NoSession;
    if (session.open) {
        session.lastActivity = channel.Host().TickMilliseconds();
        status = KeepAliveStatus::SessionOpen;
    }
    ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(status)).U32(value);
}

EndCommittedResult EndCommittedSession(ChannelSession& channel) {
    const ConfigEditSession& session = channel.Session();
    if (!session.open) return EndCommittedResult::NoSession;
    // A snapshot still there holds changes never committed: only request 36 discards them.
    if (!session.snapshotPath.empty()) return EndCommittedResult::UncommittedSnapshot;
    (void)channel.EndClientOwnedModes();
    // With a session open and no snapshot path, the teardown can only return Ended, so its result
    // needs no look.
    return EndCommittedResult::Ended;
}

}  // namespace

bool HandleClientModeRequest(ChannelSession& channel, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                             std::uint16_t& replyType) {
    switch (request.type) {
    case 32: {
        const std::optional<std::uint32_t> value = ReadExactU32(request.payload);
        if (!value) return true;
        KeepSessionAlive(channel, *value, reply);
        break;
    }
    case 36:
        if (!ReadExactU8(request.payload)) return true;
        ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(channel.EndClientOwnedModes()));
        break;
    case 38:
        if (!ReadExactU8(request.payload)) return true;
        ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(EndCommittedSession(channel)));
        break;
    case 62: {
        if (!ReadExactU8(request.payload)) return true;
        // Taking the flag clears it, so a repeated 62 gets NonePending. An exit that
        // EndClientOwnedModes already let go on is likewise no longer pending here.
        const bool pending = channel.TakeExitPending();
        ControlReplyWriter(reply).Begin().U8(
            static_cast<std::uint8_t>(pending ? ConfirmExitResult::ExitProceeds : ConfirmExitResult::NonePending));
        if (pending) channel.Host().ConfirmClose();
        break;
    }
    default: return false;
    }
    replyType = static_cast<std::uint16_t>(request.type + 1);
    return true;
}

}  // namespace vn::app::control
