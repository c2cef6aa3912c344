/*
 * Checks the host's side of the plugin protocol at byte level: the handshake, the gates for
 * incoming and outgoing messages, the outgoing queue and the message builders. Most tests feed
 * hand-built bytes to PluginChannelCore::OnMessage and read the answers back with Drain, which
 * empties the queue without blocking. The first handshake fixes the version and the granted bits,
 * and the later gates depend on both, so a test that needs a gate open performs a handshake first.
 * Expected messages are mostly written out as bytes, so an error shared by encoder and decoder
 * cannot hide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;
using presentation::PresentationMessageType;
using Bytes = std::vector<std::uint8_t>;

// Multi-byte fields are little-endian, low byte first. The caller must leave room for two bytes at
// the offset.
void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A plugin's handshake as it sends it: versions and bits, then 128 bytes of its own; `size` other than
// 140 gives a well-framed message of that length which is no handshake.
Bytes Handshake(std::uint16_t lowest, std::uint16_t highest, std::uint32_t requested,
                std::size_t size = kHandshakeMessageSize) {
    // The filler is non-zero, so a decoder reading past the fields set below would not find
    // harmless zeros. `size` must be at least 12, since the writes reach index 11.
    Bytes message(size, 0xA7);
    // The length field counts the payload without the 4 header bytes: 136 for a message of 140.
    PutU16(message, 0, static_cast<std::uint16_t>(size - 4));
    message[2] = 0x01;
    message[3] = 2;
    PutU16(message, 4, lowest);
    PutU16(message, 6, highest);
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(requested >> (8 * i));
    return message;
}

// A plugin message of `payload` counting bytes; the length field says so unless `lengthField` is given.
Bytes Message(std::uint8_t kind, std::size_t payload, std::optional<std::uint16_t> lengthField = std::nullopt) {
    Bytes message(4 + payload);
    // Passing a different length is how the framing tests build a message whose header disagrees
    // with its real size.
    PutU16(message, 0, lengthField.value_or(static_cast<std::uint16_t>(payload)));
    message[2] = kind;
    message[3] = 2;
    // A recognisable pattern: three bytes of payload are 1, 14, 27. It shows a handler that got
    // the header along with the payload, or bytes out of place.
    for (std::size_t i = 0; i < payload; ++i) message[4 + i] = static_cast<std::uint8_t>(i * 13 + 1);
    return message;
}

// Everything queued, oldest first, without waiting: a stop already requested ends the wait once the
// queue is empty.
std::vector<Bytes> Drain(PluginChannelCore& core) {
    // TakeOutgoing blocks on an empty queue unless a stop is requested. Requesting it beforehand
    // turns the end of the queue into nullopt, which ends the loop.
    std::stop_source stopped;
    stopped.request_stop();
    std::vector<Bytes> taken;
    while (std::optional<Bytes> message = core.TakeOutgoing(stopped.get_token())) taken.push_back(std::move(*message));
    return taken;
}

// kind 0x02, payload 11: accepted, version, granted, result.
Bytes Reply(std::uint8_t headerVersion, bool accepted, std::uint16_t version, std::uint32_t granted, std::uint32_t result) {
    // The 11 payload bytes are 1 for accepted, 2 for the version and 4 each for the granted bits
    // and the result.
    Bytes reply{0x0B, 0x00, 0x02, headerVersion, static_cast<std::uint8_t>(accepted ? 1 : 0),
                static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)};
    for (const std::uint32_t value : {granted, result})
        for (int i = 0; i < 4; ++i) reply.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return reply;
}

// The reply bytes are compared twice, once from the free functions and once through the core, so
// the core cannot answer differently from the plain evaluation. A refusal grants nothing, even
// where some of the requested bits are known: 0x1001 contains the valid bit 0x1 and is still
// refused as a whole. Bits that are known but too new for the version are only removed: 0xDFF on
// version 1 becomes 0x1FF, without 0x400 and 0x800.
TEST(PluginHandshake, FirstHandshakeNegotiatesTheHighestCommonVersionAndTheAllowedBits) {
    const struct {
        const char* what;
        std::uint16_t lowest, highest;
        std::uint32_t requested;
        Bytes reply;
    } kCases[] = {
        {"1..7 meets at 2", 1, 7, 0x7, {0x0B, 0, 0x02, 2, 1, 2, 0, 0x07, 0, 0, 0, 0, 0, 0, 0}},
        {"3..5 has nothing in common", 3, 5, 0x7, {0x0B, 0, 0x02, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"0..0 is below 1", 0, 0, 0x7, {0x0B, 0, 0x02, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"0..1 meets at 1", 0, 1, 0x7, {0x0B, 0, 0x02, 1, 1, 1, 0, 0x07, 0, 0, 0, 0, 0, 0, 0}},
        {"0x200 is no capability", 1, 2, 0x200, {0x0B, 0, 0x02, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}},
        {"bits above 0xFFF", 1, 2, 0x1001, {0x0B, 0, 0x02, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}},
        {"version 1 gets no Events or ActionRuns", 1, 1, 0x0DFF, {0x0B, 0, 0x02, 1, 1, 1, 0, 0xFF, 0x01, 0, 0, 0, 0, 0, 0}},
        {"version 2 gets every known bit", 2, 2, 0x0DFF, {0x0B, 0, 0x02, 2, 1, 2, 0, 0xFF, 0x0D, 0, 0, 0, 0, 0, 0}},
        {"nothing asked, nothing granted", 1, 2, 0, {0x0B, 0, 0x02, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        const Bytes message = Handshake(row.lowest, row.highest, row.requested);
        const std::optional<PluginHandshake> request = DecodeHandshake(message);
        ASSERT_TRUE(request);
        EXPECT_EQ(EncodeHandshakeReply(EvaluateFirstHandshake(*request)), row.reply);

        PluginChannelCore core;
        core.OnMessage(message);
        EXPECT_EQ(Drain(core), std::vector<Bytes>{row.reply});
        const bool accepted = row.reply[4] == 1;
        // The low byte of the version is enough here, since the accepted rows agree on 1 or 2.
        EXPECT_EQ(core.NegotiatedVersion(), accepted ? row.reply[5] : 0);
        // Granted bits start at offset 7: 4 bytes of header, 1 for accepted, 2 for the version.
        EXPECT_EQ(core.AcceptedCapabilities(), accepted ? ReadU32(row.reply, 7) : 0u);
    }
}

// After the first handshake, bits 0x1, 0x2 and 0x4 follow the new request, while the others stay
// as first granted. Asking 0x21 on top of 0x13 gives 0x11: 0x1 is kept, 0x2 dropped, 0x10 stays
// though not asked for, and 0x20 is not added. A refused later handshake changes nothing, and its
// reply repeats the agreed version and current bits instead of zeros.
TEST(PluginHandshake, LaterHandshakeKeepsTheVersionAndMovesOnlyThePresentationBits) {
    using Change = std::pair<std::uint32_t, std::uint32_t>;
    const struct {
        const char* what;
        std::uint32_t first;  // requested at the first handshake (versions 1..2)
        std::uint16_t lowest, highest;
        std::uint32_t requested;
        Bytes reply;
        std::uint32_t after;
        std::vector<Change> changes;
    } kCases[] = {
        {"Commands are not granted later", 0x3, 1, 2, 0xF, Reply(2, true, 2, 0x7, 0), 0x7, {{0x3, 0x7}}},
        {"dropping Hints removes it", 0x13, 1, 2, 0x1, Reply(2, true, 2, 0x11, 0), 0x11, {{0x13, 0x11}}},
        {"the same bits change nothing", 0x17, 2, 2, 0x7, Reply(2, true, 2, 0x17, 0), 0x17, {}},
        {"other bits asked or dropped are ignored", 0x13, 1, 2, 0x21, Reply(2, true, 2, 0x11, 0), 0x11, {{0x13, 0x11}}},
        {"a version range without 2", 0x13, 1, 1, 0x7, Reply(2, false, 2, 0x13, 1), 0x13, {}},
        {"a version range above 2", 0x13, 3, 4, 0x7, Reply(2, false, 2, 0x13, 1), 0x13, {}},
        {"an unknown bit", 0x13, 1, 2, 0x201, Reply(2, false, 2, 0x13, 3), 0x13, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        PluginChannelCore core;
        std::vector<Change> changes;
        // Registered before the first handshake, yet no row expects an entry for it: the callback
        // reports changes to an existing grant, not the first grant. It is also silent when a
        // later request leaves the bits as they were.
        core.SetCapabilityChangeCallback([&](std::uint32_t before, std::uint32_t now) { changes.emplace_back(before, now); });
        core.OnMessage(Handshake(1, 2, row.first));
        // Taking the first reply out here leaves the second as the only message the next drain can
        // return.
        ASSERT_EQ(Drain(core).size(), 1u);
        core.OnMessage(Handshake(row.lowest, row.highest, row.requested));
        EXPECT_EQ(Drain(core), std::vector<Bytes>{row.reply});
        EXPECT_EQ(core.NegotiatedVersion(), 2);
        EXPECT_EQ(core.AcceptedCapabilities(), row.after);
        EXPECT_EQ(changes, row.changes);
    }

    // A version-1 peer keeps version 1 and its later reply says so in the header too.
    PluginChannelCore core;
    core.OnMessage(Handshake(1, 1, 0x1));
    Drain(core);
    // Version 2 lies in the offered range but is not taken up, because the version is settled
    // once. The bits do move, from 0x1 to 0x6.
    core.OnMessage(Handshake(1, 2, 0x6));
    EXPECT_EQ(Drain(core), std::vector<Bytes>{Reply(1, true, 1, 0x6, 0)});
}

// The messages of 139 and 141 bytes carry length fields that match their size, so it is the size
// alone that rules them out. The other two have the right size and fail on the length field or on
// the kind. All four leave the core without a version, as if nothing had arrived.
TEST(PluginHandshake, OnlyAWellFramedKind1MessageOfExactly140BytesIsAnswered) {
    Bytes wrongLength = Handshake(1, 2, 0x7);
    PutU16(wrongLength, 0, 135);
    Bytes wrongKind = Handshake(1, 2, 0x7);
    wrongKind[2] = 0x02;
    for (const Bytes& message : {Handshake(1, 2, 0x7, 139), Handshake(1, 2, 0x7, 141), wrongLength, wrongKind}) {
        SCOPED_TRACE(message.size());
        EXPECT_FALSE(DecodeHandshake(message));
        PluginChannelCore core;
        core.OnMessage(message);
        EXPECT_TRUE(Drain(core).empty());
        EXPECT_EQ(core.NegotiatedVersion(), 0);
    }
    // After Forget the next handshake is a first one again.
    PluginChannelCore core;
    core.OnMessage(Handshake(1, 2, 0x7));
    core.Forget();
    EXPECT_EQ(core.NegotiatedVersion(), 0);
    EXPECT_EQ(core.AcceptedCapabilities(), 0u);
    EXPECT_TRUE(Drain(core).empty());
    // 0x8 cannot be gained in a later handshake, and a range of 0..1 would be refused after
    // version 2 was agreed. Both being accepted proves that Forget dropped the old negotiation.
    core.OnMessage(Handshake(0, 1, 0x8));
    EXPECT_EQ(Drain(core), std::vector<Bytes>{Reply(1, true, 1, 0x8, 0)});
}

// Sends each possible kind through the core and compares what arrives with the fixed set. A kind
// added to the receive gate must be added here too.
TEST(PluginChannelCore, TheReceiveGateAdmitsTheReplyKindsAndEventsOnlyWithVersion2AndEvents) {
    // These kinds need no capability bit, only a completed handshake on either version.
    const std::set<int> kAlways{0x0F, 0x12, 0x17, 0x1F, 0x33, 0x3D, 0x3F, 0x42, 0x43, 0x48, 0x4C, 0xFF};
    const struct {
        const char* what;
        std::uint16_t lowest, highest;
        std::uint32_t requested;
        // True only for version 2 with bit 0x400. 0x9FF is every known bit except that one, and a
        // version-1 peer loses it even when asking for 0xDFF.
        bool events;
    } kPeers[] = {
        {"version 2 with Events", 2, 2, 0x400, true},
        {"version 2 with everything but Events", 2, 2, 0x9FF, false},
        {"version 2 with nothing", 2, 2, 0, false},
        {"version 1 asking for everything", 1, 1, 0xDFF, false},
    };
    for (const auto& peer : kPeers) {
        SCOPED_TRACE(peer.what);
        PluginChannelCore core;
        std::vector<std::pair<int, Bytes>> delivered;
        core.SetMessageHandler([&](std::uint8_t kind, std::span<const std::uint8_t> payload) {
            delivered.emplace_back(kind, Bytes(payload.begin(), payload.end()));
        });
        // Both kinds are in the fixed set, so it is the absent handshake that stops them.
        core.OnMessage(Message(0x1F, 4));
        core.OnMessage(Message(0xFF, 0));
        EXPECT_TRUE(delivered.empty()) << "delivered before any handshake";

        core.OnMessage(Handshake(peer.lowest, peer.highest, peer.requested));
        // Kind 0x01 is left out because the core treats it as a handshake. The direct gate check
        // further down does include it and expects it to be refused.
        for (int kind = 0; kind < 256; ++kind)
            if (kind != 0x01) core.OnMessage(Message(static_cast<std::uint8_t>(kind), 3));
        std::set<int> expected = kAlways;
        if (peer.events) expected.insert({0x65, 0x66});
        std::set<int> kinds;
        for (const auto& [kind, payload] : delivered) {
            kinds.insert(kind);
            EXPECT_EQ(payload, (Bytes{1, 14, 27})) << kind;
        }
        EXPECT_EQ(kinds, expected);
        // A set hides repeats; the matching count shows that each admitted kind was delivered
        // exactly once.
        EXPECT_EQ(delivered.size(), expected.size());
        for (int kind = 0; kind < 256; ++kind)
            EXPECT_EQ(PassesReceiveGate(static_cast<std::uint8_t>(kind), core.NegotiatedVersion(), core.AcceptedCapabilities()),
                      expected.count(kind) == 1)
                << kind;
    }
}

// The limit counts the header: 32764 bytes of payload make 32768 in all and pass, one more is
// dropped even though its length field is correct. Mismatches are dropped in both directions, and
// inputs shorter than a header must not be read as one.
TEST(PluginChannelCore, AMessageReachesTheHandlerOnlyWhenItsLengthFieldMatchesItsSize) {
    const struct {
        const char* what;
        Bytes message;
        bool delivered;
    } kCases[] = {
        {"an empty payload", Message(0x1F, 0), true},
        {"the longest message", Message(0x1F, 32764), true},
        {"one byte too long", Message(0x1F, 32765), false},
        {"length 10 with 12 bytes", Message(0x1F, 12, 10), false},
        {"length 12 with 10 bytes", Message(0x1F, 10, 12), false},
        {"shorter than a header", Bytes{0, 0, 0x1F}, false},
        {"nothing", Bytes{}, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        PluginChannelCore core;
        // No bits are requested, since kind 0x1F needs none; the handshake is there because
        // nothing is delivered without one.
        core.OnMessage(Handshake(1, 2, 0));
        std::vector<Bytes> payloads;
        core.SetMessageHandler([&](std::uint8_t, std::span<const std::uint8_t> payload) {
            payloads.emplace_back(payload.begin(), payload.end());
        });
        core.OnMessage(row.message);
        ASSERT_EQ(payloads.size(), row.delivered ? 1u : 0u);
        if (row.delivered) {
            EXPECT_EQ(payloads[0], Bytes(row.message.begin() + 4, row.message.end()));
        }
    }
}

// The queue is first in, first out across both send functions and the core's own reply. The reply
// therefore does not overtake a message queued earlier.
TEST(PluginChannelCore, OutgoingMessagesFollowTheReplyAndCarryTheNegotiatedVersion) {
    for (const std::uint16_t highest : {1, 2}) {
        SCOPED_TRACE(highest);
        PluginChannelCore core;
        // No version is known at this point, and in the first pass byte 3 must still come out as 1
        // although the builder writes 2. The version byte therefore cannot be settled when the
        // message is queued.
        core.SendRaw(BuildShutdownMessage());  // queued before anything is negotiated
        core.OnMessage(Handshake(1, highest, 0x7));
        core.Send(Bit(Capability::Trail), BuildTrailSettingsMessage(300));
        core.SendRaw(BuildPingMessage(9));
        const std::vector<Bytes> taken = Drain(core);
        ASSERT_EQ(taken.size(), 4u);
        EXPECT_EQ(taken[0][2], 0xFF);
        EXPECT_EQ(taken[1][2], 0x02);
        EXPECT_EQ(taken[2][2], 0x0E);
        EXPECT_EQ(taken[3][2], 0x1E);
        for (const Bytes& message : taken) EXPECT_EQ(message[3], highest);
    }
    // Nothing negotiated: the builder's version byte stays.
    PluginChannelCore core;
    core.SendRaw(BuildPingMessage(1));
    EXPECT_EQ(Drain(core)[0][3], 2);
}

// Send asks only for the granted bit, on either version; SendIfSupported also asks for version 2
// and reports whether the message was queued. Before a handshake no bit is granted, so Send drops
// the message.
TEST(PluginChannelCore, SendGatesFollowTheGrantedBitsAndVersion) {
    const std::uint32_t kTrail = Bit(Capability::Trail);
    const std::uint32_t kEvents = Bit(Capability::Events);
    const struct {
        const char* what;
        std::uint16_t highest;  // 0: no handshake
        std::uint32_t requested;
        std::uint32_t bit;
        bool ifSupported;  // SendIfSupported instead of Send
        bool queued;
    } kCases[] = {
        {"Send with the bit", 2, kTrail, kTrail, false, true},
        {"Send with the bit on version 1", 1, kTrail, kTrail, false, true},
        {"Send without the bit", 2, 0x6, kTrail, false, false},
        {"Send before the handshake", 0, 0, kTrail, false, false},
        {"SendIfSupported with the bit on version 2", 2, kEvents, kEvents, true, true},
        {"SendIfSupported with the bit on version 1", 1, kTrail, kTrail, true, false},
        {"SendIfSupported without the bit", 2, 0x9FF, kEvents, true, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        PluginChannelCore core;
        if (row.highest != 0) core.OnMessage(Handshake(1, row.highest, row.requested));
        // A handshake leaves its reply in the queue, and that must be counted apart from the
        // message under test.
        const std::size_t replies = row.highest != 0 ? 1 : 0;
        if (row.ifSupported) {
            // The return value is checked as well as the queue, because a caller may rely on it to
            // choose another way of telling the plugin.
            EXPECT_EQ(core.SendIfSupported(row.bit, BuildPingMessage(5)), row.queued);
        } else {
            core.Send(row.bit, BuildPingMessage(5));
        }
        EXPECT_EQ(Drain(core).size(), replies + (row.queued ? 1 : 0));
    }

    // Extension messages travel under the first granted of ScriptBuiltins, ScriptEngine and Events.
    const struct {
        // The order of preference is 0x10, 0x20, 0x400. 0x430 holds all three and gives 0x10,
        // 0x420 gives 0x20, and 0x1CF holds none and gives 0, which closes the gate.
        std::uint32_t granted;
        std::uint32_t bit;
    } kExtension[] = {{0x0, 0}, {0x1CF, 0}, {0x430, 0x10}, {0x420, 0x20}, {0x400, 0x400}, {0xDFF, 0x10}};
    for (const auto& row : kExtension) {
        SCOPED_TRACE(row.granted);
        EXPECT_EQ(ExtensionGateBit(row.granted), row.bit);
        // The bit argument is 0, so the result must come from the granted bits alone.
        EXPECT_EQ(PassesSendGate(SendGate::Extension, 0, 2, row.granted), row.bit != 0);
    }
    // A raw send passes with no version and no grants, which messages such as a shutdown need
    // before a handshake. The version-2 gate fails on version 1 even with the bit granted.
    EXPECT_TRUE(PassesSendGate(SendGate::Raw, 0x8, 0, 0));
    EXPECT_FALSE(PassesSendGate(SendGate::CapabilityVersion2, 0x8, 1, 0x8));
}

// The limit is on the bytes waiting, not on the number of messages, and a message that does not
// fit is dropped whole while those already queued stay.
TEST(PluginChannelCore, TheQueueHoldsAtMost4MiBAndTakesMoreOnceEmptied) {
    PluginChannelCore core;
    const Bytes big = Message(0x1E, kMaxMessageSize - 4);
    const std::size_t fit = kMaxQueuedBytes / big.size();
    // The limit must be an exact multiple of the message size. Otherwise space would remain after
    // the loop, and the small message meant to be dropped could still fit.
    ASSERT_EQ(fit * big.size(), kMaxQueuedBytes);
    for (std::size_t i = 0; i < fit; ++i) core.SendRaw(big);
    core.SendRaw(big);                 // dropped
    core.SendRaw(BuildPingMessage(1));  // dropped: even 8 bytes more are too many

    std::stop_source stopped;
    stopped.request_stop();
    // Taking one message frees exactly its own size. The small message uses 8 bytes of that, so
    // another big one is 8 bytes too large.
    ASSERT_TRUE(core.TakeOutgoing(stopped.get_token()));
    core.SendRaw(BuildPingMessage(2));  // room for it now
    core.SendRaw(big);                  // but not for this as well
    const std::vector<Bytes> rest = Drain(core);
    // One big message was taken and one small one added, so the number is again `fit`, with the
    // small one last.
    ASSERT_EQ(rest.size(), fit);
    EXPECT_EQ(rest.back(), BuildPingMessage(2));

    // Filling the queue completely a second time works only if the drain has brought the byte
    // count back to zero; a remainder of even one byte would lose the last message.
    for (std::size_t i = 0; i < fit; ++i) core.SendRaw(big);
    EXPECT_EQ(Drain(core).size(), fit);
    for (std::size_t i = 0; i < fit; ++i) core.SendRaw(big);
    core.Forget();  // empties the count with the queue
    core.SendRaw(big);
    EXPECT_EQ(Drain(core).size(), 1u);
}

TEST(PluginChannelCore, TheWriterWaitsForAMessageOrItsStop) {
    PluginChannelCore core;
    std::stop_source source;
    std::optional<Bytes> first;
    // Starts as an empty message and not as nullopt, so the final check proves that the writer
    // really stored the stop result.
    std::optional<Bytes> second = Bytes{};
    std::thread writer([&] {
        first = core.TakeOutgoing(source.get_token());
        second = core.TakeOutgoing(source.get_token());
    });
    core.SendRaw(BuildPingMessage(3));
    // Whether or not the writer is waiting yet, a queued message is taken before a stop is honoured.
    source.request_stop();
    // Comes after the stop request, so a writer woken by it finds the stop already set and does
    // not go back to waiting.
    core.WakeWriter();
    // The writer stores both results without a lock; they may be read only after the join.
    writer.join();
    EXPECT_EQ(first, BuildPingMessage(3));
    EXPECT_EQ(second, std::nullopt);
}

// Names may hold ASCII letters, hyphens and underscores, as the rows show; a space, a dot, a
// non-ASCII letter or an empty name is refused. The builder answers a refused name with an empty
// message, so a caller has to check for that.
TEST(PluginMessages, CultureNamesAndTheLanguageMessage) {
    const struct {
        std::u16string name;
        bool sendable;
    } kNames[] = {
        {u"de-DE", true},
        {u"zh-Hant_TW", true},
        {std::u16string(84, u'a'), true},
        {std::u16string(85, u'a'), false},
        {u"", false},
        {u"en US", false},
        {u"fr.FR", false},
        {u"t\u00FCr", false},
    };
    for (const auto& row : kNames) {
        SCOPED_TRACE(row.name.size());
        EXPECT_EQ(IsSendableCultureName(row.name), row.sendable);
        EXPECT_EQ(BuildLanguageMessage(row.name).empty(), !row.sendable);
    }
    // The message has a fixed size whatever the name: 4 bytes of header and 85 of payload, unused
    // bytes zero. The longest name has 84 characters, which leaves the last byte for the
    // terminating zero.
    Bytes expected(89, 0);
    expected[0] = 85;
    expected[2] = 0x50;
    expected[3] = 2;
    const std::string name = "de-DE";
    std::copy(name.begin(), name.end(), expected.begin() + 4);
    EXPECT_EQ(BuildLanguageMessage(u"de-DE"), expected);
    EXPECT_EQ(BuildLanguageMessage(std::u16string(84, u'x')).back(), 0);  // always one terminating zero
}

// Byte-for-byte layouts of the small host messages. 0x04030201 appears as 1, 2, 3, 4 and -1 as
// four 0xFF bytes, which fixes both the byte order and the signed encoding.
TEST(PluginMessages, HostMessagesAndTheWriterLimit) {
    EXPECT_EQ(BuildPingMessage(0x04030201), (Bytes{4, 0, 0x1E, 2, 1, 2, 3, 4}));
    EXPECT_EQ(BuildShutdownMessage(), (Bytes{0, 0, 0xFF, 2}));
    EXPECT_EQ(BuildRolesMessage(0x5), (Bytes{4, 0, 0x47, 2, 5, 0, 0, 0}));
    EXPECT_EQ(BuildHintSettingsMessage(-1, 250), (Bytes{8, 0, 0x16, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFA, 0, 0, 0}));
    EXPECT_EQ(BuildSelectedStyleMessageFor(0xFFFFFFFFu), (Bytes{4, 0, 0x49, 2, 0, 0, 0, 0}));  // shuffle: no style
    EXPECT_EQ(BuildSelectedStyleMessageFor(7), (Bytes{4, 0, 0x49, 2, 7, 0, 0, 0}));

    // The writer's limit is what the 16-bit length field can state: 0xFFFF payload bytes give
    // 0x10003 with the header, and one more yields an empty message instead of a wrapped length.
    // This is wider than the 32768 bytes the core accepts from a plugin.
    const Bytes fits(0xFFFF, 1);
    const Bytes tooLong(0x10000, 1);
    EXPECT_EQ(PluginMessageWriter(PresentationMessageType::Command).Bytes(fits).Finish().size(), 0x10003u);
    EXPECT_TRUE(PluginMessageWriter(PresentationMessageType::Command).Bytes(tooLong).Finish().empty());
}

}  // namespace
}  // namespace vn::app
