// Handshakes and other plugin messages in any order through the channel core, beside the pure rules:
// the core negotiates exactly what the rules say, a first handshake grants only known bits within the
// version's set, a later one keeps the version and every bit but the three presentation bits, every
// reply is 15 bytes stamped with the negotiated version, only admitted kinds reach the handler and the
// capability callback fires only for a change.
// Input: a run of operations, each a selector byte and its bytes: 0 a handshake (u16 lowest, u16
// highest, u32 requested), 1 a message (u16 size, then the bytes; kind 0x01 of 140 bytes is a handshake
// too), 2 a send under the granted-bit gate (u32 bit), 3 a send under the version-2 gate (u32 bit),
// 4 Forget. The outgoing queue is drained after each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace {

using namespace vn::app;

// A cursor over the input. The read methods do not check bounds, so a caller must ask Has for the
// full width first.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    // The subtraction cannot wrap as long as every earlier read was covered by Has, which keeps
    // the position at or below the size.
    bool Has(std::size_t count) const { return size - at >= count; }
    std::uint8_t U8() { return data[at++]; }
    // Little-endian: 34 12 reads as 0x1234.
    std::uint16_t U16() {
        const auto value = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        return value;
    }
    // The low half is read in its own statement because the operands of | have no fixed order of
    // evaluation. 78 56 34 12 reads as 0x12345678.
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
};

// Builds the frame by hand, so the core's decoding is tested against an independent layout. The
// length field leaves out the 4 header bytes: 140 - 4 = 136, which fits in the low byte. Bytes 12
// onwards keep the 0x41 filler.
std::vector<std::uint8_t> Handshake(const PluginHandshake& request) {
    std::vector<std::uint8_t> message(kHandshakeMessageSize, 0x41);
    message[0] = static_cast<std::uint8_t>(kHandshakeMessageSize - 4);
    message[1] = 0;
    message[2] = 0x01;
    message[3] = 2;
    message[4] = static_cast<std::uint8_t>(request.lowestVersion);
    message[5] = static_cast<std::uint8_t>(request.lowestVersion >> 8);
    message[6] = static_cast<std::uint8_t>(request.highestVersion);
    message[7] = static_cast<std::uint8_t>(request.highestVersion >> 8);
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(request.requestedCapabilities >> (8 * i));
    return message;
}

// The rules alone: what a handshake must give and how its reply must look.
void CheckRules(const PluginHandshake& request, std::uint16_t version, std::uint32_t granted, const PluginHandshakeReply& reply) {
    // One unknown bit refuses the whole request; it is not masked off and the rest granted.
    const bool unknown = (request.requestedCapabilities & ~kKnownCapabilities) != 0;
    if (unknown && (reply.accepted || reply.result != HandshakeResult::UnsupportedCapabilities)) std::abort();
    if (reply.accepted != (reply.result == HandshakeResult::Accepted)) std::abort();
    // Version 0 means nothing has been negotiated yet, so this is a first handshake.
    if (version == 0) {
        if (reply.accepted) {
            if (reply.version < request.lowestVersion || reply.version > request.highestVersion) std::abort();
            if (reply.version < kLowestProtocolVersion || reply.version > kHighestProtocolVersion) std::abort();
            // The highest version both sides know wins: a plugin offering 1 to 5 gets 2, one
            // offering 1 to 1 gets 1.
            if (reply.version != (request.highestVersion >= 2 ? 2 : 1)) std::abort();
            const std::uint32_t allowed = reply.version == 1 ? kVersion1Capabilities : kKnownCapabilities;
            if (reply.grantedCapabilities != (request.requestedCapabilities & allowed)) std::abort();
        } else if (reply.version != 0 || reply.grantedCapabilities != 0) {
            std::abort();
        }
    } else {
        // A later handshake reports the existing version even when it is refused.
        if (reply.version != version) std::abort();
        if ((reply.grantedCapabilities & ~kPresentationCapabilities) != (granted & ~kPresentationCapabilities)) std::abort();
        const std::uint32_t presentation = reply.grantedCapabilities & kPresentationCapabilities;
        // The remainder by 8 keeps the low three bits, the presentation ones. With 0x1FF granted
        // and 0x005 requested and accepted, the grant becomes 0x1FD; a refusal leaves 0x1FF.
        if (presentation != (reply.accepted ? request.requestedCapabilities : granted) % 8) std::abort();
    }
    const std::vector<std::uint8_t> bytes = EncodeHandshakeReply(reply);
    if (bytes.size() != kHandshakeReplyMessageSize || bytes[0] != 11 || bytes[1] != 0 || bytes[2] != 0x02) std::abort();
    // A refused first handshake has no version to stamp, so its header carries 2.
    if (bytes[3] != (reply.version != 0 ? reply.version : 2)) std::abort();
    if (bytes[4] != (reply.accepted ? 1 : 0) || ReadU32(bytes, 11) != static_cast<std::uint32_t>(reply.result)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PluginChannelCore core;
    std::size_t changes = 0;
    // Set before a handshake is given to the core, because the change callback compares against
    // them while OnMessage is still running.
    std::uint32_t expectedOld = 0;
    std::uint32_t expectedNew = 0;
    core.SetCapabilityChangeCallback([&](std::uint32_t before, std::uint32_t now) {
        if (before == now || before != expectedOld || now != expectedNew) std::abort();
        ++changes;
    });
    // Runs inside OnMessage. Handshakes must be consumed by the core itself, and nothing may get
    // through before a version is negotiated.
    core.SetMessageHandler([&](std::uint8_t kind, std::span<const std::uint8_t> payload) {
        if (!PassesReceiveGate(kind, core.NegotiatedVersion(), core.AcceptedCapabilities())) std::abort();
        if (kind == 0x01 || core.NegotiatedVersion() == 0) std::abort();
        // The volatile sink forces every payload byte to be read, so a span reaching past its
        // message shows up under a memory checker.
        volatile std::uint8_t sink = 0;
        for (const std::uint8_t byte : payload) sink = static_cast<std::uint8_t>(sink + byte);
    });
    std::stop_source stopped;
    stopped.request_stop();

    Reader in{data, size};
    while (in.Has(1)) {
        const std::uint8_t op = in.U8() % 5;
        // Version and grants are copied before the operation, since the predictions need the state
        // the core had then.
        const std::uint16_t version = core.NegotiatedVersion();
        const std::uint32_t granted = core.AcceptedCapabilities();
        std::optional<PluginHandshakeReply> predicted;
        std::size_t expectedQueued = 0;
        if (op == 0 || op == 1) {
            std::vector<std::uint8_t> message;
            if (op == 0) {
                // An operation whose operands are cut short ends the run.
                if (!in.Has(8)) break;
                PluginHandshake request;
                request.lowestVersion = in.U16();
                request.highestVersion = in.U16();
                request.requestedCapabilities = in.U32();
                message = Handshake(request);
            } else {
                if (!in.Has(2)) break;
                const std::size_t length = in.U16() % 33000;
                // A length beyond the remaining input is cut to what is left: 500 with 20 bytes
                // left gives a 20-byte message.
                const std::size_t take = in.Has(length) ? length : in.size - in.at;
                message.assign(data + in.at, data + in.at + take);
                in.at += take;
            }
            // Raw messages are decoded too, so one that happens to be a handshake gets the same
            // prediction as a built one. Any other message must queue nothing and leave version
            // and grants alone.
            if (const std::optional<PluginHandshake> request = DecodeHandshake(message)) {
                predicted = version == 0 ? EvaluateFirstHandshake(*request) : EvaluateLaterHandshake(*request, version, granted);
                CheckRules(*request, version, granted, *predicted);
                expectedOld = granted;
                expectedNew = predicted->grantedCapabilities;
                // A refusal is answered as well, so every decoded handshake queues exactly one
                // reply.
                expectedQueued = 1;
            }
            const std::size_t changesBefore = changes;
            core.OnMessage(message);
            // The first handshake does not count as a change, although the grants may go from 0 to
            // something. A refusal or an identical grant does not fire the callback either.
            const bool changed = predicted && predicted->accepted && version != 0 && predicted->grantedCapabilities != granted;
            if (changes != changesBefore + (changed ? 1 : 0)) std::abort();
            if (predicted && predicted->accepted) {
                if (core.NegotiatedVersion() != predicted->version || core.AcceptedCapabilities() != predicted->grantedCapabilities) std::abort();
            } else if (core.NegotiatedVersion() != version || core.AcceptedCapabilities() != granted) {
                std::abort();
            }
        } else if (op == 2 || op == 3) {
            if (!in.Has(4)) break;
            const std::uint32_t bit = in.U32();
            std::vector<std::uint8_t> message = BuildPingMessage(bit);
            if (op == 2) {
                core.Send(bit, message);
                // The bit is any 32-bit mask and one shared bit is enough: grants 0x3 and mask 0x6
                // share 0x2, so the message is queued. A mask of 0 is never queued.
                expectedQueued = (granted & bit) != 0 ? 1 : 0;
            } else {
                const bool queued = core.SendIfSupported(bit, message);
                // Under version 1 this gate refuses even a granted bit, which Send would let
                // through.
                if (queued != (version >= 2 && (granted & bit) != 0)) std::abort();
                expectedQueued = queued ? 1 : 0;
            }
        } else {
            // After this the next handshake is judged as a first one again.
            core.Forget();
            if (core.NegotiatedVersion() != 0 || core.AcceptedCapabilities() != 0) std::abort();
        }

        std::size_t taken = 0;
        // Read after the operation, because an accepted first handshake has just set the version
        // its own reply must carry.
        const std::uint16_t stamp = core.NegotiatedVersion();
        while (const std::optional<std::vector<std::uint8_t>> message = core.TakeOutgoing(stopped.get_token())) {
            ++taken;
            if (message->size() < kMessageHeaderSize || (*message)[3] != (stamp != 0 ? stamp : 2)) std::abort();
            if (predicted) {
                std::vector<std::uint8_t> expected = EncodeHandshakeReply(*predicted);
                if (stamp != 0) expected[3] = static_cast<std::uint8_t>(stamp);
                if (*message != expected) std::abort();
            }
        }
        // Draining after each operation keeps one operation's messages out of the next one's
        // count.
        if (taken != expectedQueued) std::abort();
    }
    return 0;
}
