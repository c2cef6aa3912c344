/*
 * Routes one checked request to the code that answers it. DispatchOneMessage handles the hello
 * first, then refuses types above the session's version, runs the channel's pre-step, and offers
 * the request to one group of handlers after another until one takes it. Which groups take part
 * depends on the service pointers that are set. A reply exists only once replyType is set, so a
 * path that returns without setting it leaves the request unanswered. The negotiated version in
 * the session is the state that Hello writes and later requests are measured against.
 */
#include "ConfigWindow/ControlDispatch.h"

#include <algorithm>

#include "ConfigWindow/ClientModeRequests.h"
#include "ConfigWindow/EditSessionRequests.h"
#include "ConfigWindow/PasswordRequests.h"
#include "ConfigWindow/PluginRequests.h"
#include "ConfigWindow/PresentationRequests.h"
#include "ConfigWindow/ScriptCheckRequest.h"
#include "ConfigWindow/ShellRequests.h"
#include "ConfigWindow/TrainingRequests.h"

namespace vn::app::control {
namespace {

enum class HelloReason : std::uint32_t { Accepted = 0, NoCommonVersion = 1 };

void Hello(const ControlRequest& request, ControlSessionState& session, std::vector<std::uint8_t>& reply,
           std::uint16_t& replyType) {
    const std::optional<std::uint32_t> versions = ReadExactU32(request.payload);
    // A payload that is not exactly one 32-bit value ends here: no reply, and the version
    // negotiated before stays.
    if (!versions) return;
    // The low half is the client's lowest version, the high half its highest: 0x00030001 means 1
    // to 3.
    const auto minimum = static_cast<std::uint16_t>(*versions & 0xFFFF);
    const auto maximum = static_cast<std::uint16_t>(*versions >> 16);
    session.negotiatedVersion = NegotiateControlVersion(minimum, maximum);
    // Version 0 stands for no common version. The client still gets a reply then: accepted 0,
    // version 0, reason 1.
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

void DispatchOneMessage(const ControlRequest& request, ControlSessionState& session, const ControlServices& services,
                        std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
    IConfigChannelHost* const host = services.host;
    // The hello is looked up before any rule about odd types: it is type 1, its reply 2.
    if (request.type == kHelloRequest) return Hello(request, session, reply, replyType);
    // A session without a negotiated version counts as version 1, so type 120, which needs 2, is
    // dropped. This comes before the pre-step, so a refused type does not touch the channel
    // session.
    if (std::max<std::uint16_t>(session.negotiatedVersion, 1) < RequiredControlVersion(request.type)) return;
    // The session's pre-step runs whatever the payload holds.
    if (services.channel && ChannelSession::TakesPreStep(request.type)) services.channel->PreStep(request.type);
    if (request.type == kCheckScriptRequest) {
        // An empty result leaves replyType as it was, so the request gets no reply; the dry run
        // below works the same way.
        if (std::optional<std::vector<std::uint8_t>> checked = CheckScriptReply(request.payload)) {
            reply = std::move(*checked);
            replyType = kCheckScriptReply;
        }
        return;
    }
    if (request.type == kDryRunRequest) {
        if (!services.dryRun) return;
        if (std::optional<std::vector<std::uint8_t>> answered = services.dryRun->AnswerDryRun(request.payload, services.stop)) {
            reply = std::move(*answered);
            replyType = kDryRunReply;
        }
        return;
    }
    if (services.channel) {
        ChannelSession& channel = *services.channel;
        // A handler that returns true has taken the request, even if it set no reply, and nothing
        // after it sees the request.
        if (HandleClientModeRequest(channel, request, reply, replyType)) return;
        if (HandleEditSessionRequest(channel, session.negotiatedVersion, request, reply, replyType)) return;
        if (services.passwords && HandlePasswordRequest(channel, *services.passwords, request, reply, replyType)) return;
        // The commit ends here even without its service, so it never falls through to the later
        // handlers.
        if (request.type == kCommitRequest) {
            if (services.commit) HandleCommit(channel, *services.commit, request, reply, replyType);
            return;
        }
    }
    if (services.plugins && HandlePluginRequest(*services.plugins, session.negotiatedVersion, request, reply, replyType)) return;
    if (services.presentation && HandlePresentationRequest(*services.presentation, request, reply, replyType)) return;
    // The handlers above work without a host; from here on it is dereferenced.
    if (!host) return;
    // The channel is passed as a pointer because it may be null here.
    if (HandleTrainingRequest(*host, services.channel, request, reply, replyType)) return;
    switch (request.type) {
    case 20: return HandleReloadConfiguration(*host, request.payload, reply, replyType);
    case 64: return HandleListGestureProfiles(*host, request.payload, reply, replyType);
    case 66: return HandleSwitchGestureProfile(*host, request.payload, reply, replyType);
    case 68: return HandleStartMacroRecording(*host, request.payload, reply, replyType);
    case 70: return HandleStopMacroRecording(*host, request.payload, reply, replyType);
    case 72: return HandleMacroRecordingStatus(*host, request.payload, reply, replyType);
    case 74: return HandleConfigurationLocation(*host, request.payload, reply, replyType);
    case 116: return HandleFailedHotkeys(*host, request.payload, reply, replyType);
    default: return;  // odd types (replies), 0, and types no request has: no answer
    }
}

}  // namespace vn::app::control
