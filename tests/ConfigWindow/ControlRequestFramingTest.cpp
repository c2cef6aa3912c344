// One request of the configuration window through the shared regions: what is dropped without a trace,
// what reaches the handler (a private copy the client can no longer change), and the reply's framing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConfigWindow/ControlRequestFraming.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two tokens differ only in their first and last bytes, so a comparison that covered just the
// middle would take one for the other.
constexpr SessionToken kToken{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr SessionToken kOtherToken{16, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1};

// The number is put together byte by byte, low byte first, because the fields lie at unaligned
// offsets such as 26. There is no bounds check: four bytes must exist from `offset` on.
std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} | (std::uint32_t{bytes[offset + 1]} << 8) | (std::uint32_t{bytes[offset + 2]} << 16) |
           (std::uint32_t{bytes[offset + 3]} << 24);
}

// Two regions as the mapping holds them, a client that writes requests, and a handler that records what
// reached it and answers with `replySize` bytes of type + 1.
struct Channel {
    // Both regions start as zeros, so a test can tell that nothing was written by comparing the
    // response with zeros.
    Bytes request = Bytes(kRegionSize, 0);
    Bytes response = Bytes(kRegionSize, 0);
    std::optional<SessionToken> attached = kToken;
    ControlSessionState session;
    std::vector<Bytes> handled;
    std::size_t replySize = 3;
    // Runs inside the handler before the payload is recorded, at the moment when a client could
    // still be writing to the shared region.
    std::function<void()> duringDispatch;

    // The message as a client writes it; `length` and `payloadLength` override the true values.
    void Write(std::uint16_t type, const Bytes& payload, std::uint32_t sequence, const SessionToken& token = kToken,
               std::optional<std::size_t> length = std::nullopt, std::optional<std::uint32_t> payloadLength = std::nullopt) {
        Bytes message;
        // The header claims version 3 in every request, while the replies are expected to carry
        // the version held by the session.
        ControlMessageHeader header{payloadLength.value_or(static_cast<std::uint32_t>(payload.size())), type, 3, token, sequence};
        AppendControlHeader(message, header);
        message.insert(message.end(), payload.begin(), payload.end());
        // The region begins with this 16-bit length, low byte first, and the message follows at
        // offset 2. Even the stated 40,000 fits into 16 bits, so it reaches the reader as written.
        const std::size_t stated = length.value_or(message.size());
        request[0] = static_cast<std::uint8_t>(stated);
        request[1] = static_cast<std::uint8_t>(stated >> 8);
        std::copy(message.begin(), message.begin() + std::min(message.size(), request.size() - 2), request.begin() + 2);
    }
    ControlRequestOutcome Handle() {
        return HandleOneControlRequest(
            request, response, [this] { return attached; }, session,
            [this](const ControlRequest& r, ControlSessionState&, Bytes& reply, std::uint16_t& replyType) {
                if (duringDispatch) duringDispatch();
                handled.emplace_back(r.payload.begin(), r.payload.end());
                reply.assign(replySize, 0xAB);
                // The reply number is the request number plus one, so request 64 is answered as
                // 65.
                replyType = static_cast<std::uint16_t>(r.type + 1);
            });
    }
};

// A message is the 28-byte header plus its payload, and both lengths have to agree. A stated
// 40,000 is first cut to what the region holds, 32,768 bytes, leaving a payload of 32,740. A
// header that says 32,740 then matches and is served; one that says 39,972 matched only the uncut
// length and is dropped.
TEST(ControlRequestFraming, OnlyAWholeAuthorisedNewRequestReachesItsHandler) {
    const struct {
        const char* what;
        std::function<void(Channel&)> write;
        ControlRequestOutcome outcome;
        std::size_t payloadSize;
    } kRows[] = {
        {"a request", [](Channel& c) { c.Write(74, {1, 2}, 7); }, ControlRequestOutcome::Replied, 2},
        {"sequence 0", [](Channel& c) { c.Write(74, {1, 2}, 0); }, ControlRequestOutcome::Dropped, 0},
        {"length 27", [](Channel& c) { c.Write(74, {}, 7, kToken, 27); }, ControlRequestOutcome::Dropped, 0},
        {"length 28, no payload", [](Channel& c) { c.Write(74, {}, 7); }, ControlRequestOutcome::Replied, 0},
        {"length 29 and a payload of one", [](Channel& c) { c.Write(74, {9}, 7); }, ControlRequestOutcome::Replied, 1},
        {"the header's length disagrees", [](Channel& c) { c.Write(74, {9}, 7, kToken, std::nullopt, 2); },
         ControlRequestOutcome::Dropped, 0},
        {"the longest message", [](Channel& c) { c.Write(74, Bytes(kMaxPayloadSize, 5), 7); }, ControlRequestOutcome::Replied,
         kMaxPayloadSize},
        {"a length of 40,000 cut to the region",
         [](Channel& c) { c.Write(74, Bytes(kMaxPayloadSize, 5), 7, kToken, 40000); }, ControlRequestOutcome::Replied,
         kMaxPayloadSize},
        {"a length of 40,000 that the header does not match",
         [](Channel& c) { c.Write(74, Bytes(kMaxPayloadSize, 5), 7, kToken, 40000, 40000 - 28); }, ControlRequestOutcome::Dropped, 0},
        {"another token", [](Channel& c) { c.Write(74, {1}, 7, kOtherToken); }, ControlRequestOutcome::Dropped, 0},
        {"no client attached",
         [](Channel& c) {
             // The message still carries the right token, but with no client attached there is
             // nothing it may be matched against.
             c.attached.reset();
             c.Write(74, {1}, 7);
         },
         ControlRequestOutcome::Dropped, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        Channel channel;
        row.write(channel);
        EXPECT_EQ(channel.Handle(), row.outcome);
        const bool reached = row.outcome != ControlRequestOutcome::Dropped;
        // This has to stop the test on a mismatch, because the next line reads the first handled
        // payload.
        ASSERT_EQ(channel.handled.size(), reached ? 1u : 0u);
        if (reached) EXPECT_EQ(channel.handled[0].size(), row.payloadSize);
        else {
            EXPECT_EQ(channel.session.lastSequence, 0u) << "a dropped request changes nothing";
            EXPECT_EQ(channel.response, Bytes(kRegionSize, 0));
        }
    }
}

TEST(ControlRequestFraming, ARequestIsHandledOnceAndTheReplyIsFramedAndPublished) {
    Channel channel;
    // The session has to know this token already. With a different one, the request below would
    // count as coming from a new client and reset the version 2 set on the next line.
    channel.session.negotiatedToken = kToken;
    channel.session.negotiatedVersion = 2;
    channel.Write(64, {}, 41);
    ASSERT_EQ(channel.Handle(), ControlRequestOutcome::Replied);
    // The request region is not written again in between, so the second call sees the very same
    // message. The count below shows that the handler was not run for it.
    EXPECT_EQ(channel.Handle(), ControlRequestOutcome::Dropped) << "the same token and sequence again";
    EXPECT_EQ(channel.handled.size(), 1u);
    channel.Write(64, {}, 42);
    EXPECT_EQ(channel.Handle(), ControlRequestOutcome::Replied) << "a new sequence";
    EXPECT_EQ(channel.handled.size(), 2u);

    // The offsets include the 2-byte length in front of the message: payload length at 2, type at
    // 6, version at 8, token at 10, sequence at 26 and the payload at 30. The stated length of 31
    // counts the header and payload but not its own two bytes.
    const Bytes& r = channel.response;
    EXPECT_EQ(r[0] | (r[1] << 8), 28 + 3);
    EXPECT_EQ(U32At(r, 2), 3u);            // payload length
    EXPECT_EQ(r[6] | (r[7] << 8), 65);     // reply type
    EXPECT_EQ(r[8] | (r[9] << 8), 2);      // the negotiated version
    EXPECT_EQ(Bytes(r.begin() + 10, r.begin() + 26), Bytes(16, 0)) << "no token in a reply";
    EXPECT_EQ(U32At(r, 26), 42u);
    EXPECT_EQ(Bytes(r.begin() + 30, r.begin() + 33), Bytes(3, 0xAB));

    // A new client's token resets the version: it is served as 1 until its own hello.
    channel.attached = kOtherToken;
    // Sequence 42 was just used, but under the other token. A repeat is recognised by token and
    // sequence together, so this request is served.
    channel.Write(64, {}, 42, kOtherToken);
    ASSERT_EQ(channel.Handle(), ControlRequestOutcome::Replied);
    // The session stores 0 for "nothing negotiated", while the reply's header states version 1.
    EXPECT_EQ(channel.session.negotiatedVersion, 0u);
    EXPECT_EQ(channel.response[8], 1);
}

TEST(ControlRequestFraming, AReplyOver32740BytesIsNotWritten) {
    // The two sizes lie on either side of the limit: 32,740 bytes and the header fill the largest
    // message, and one more byte no longer fits.
    for (const std::size_t size : {kMaxPayloadSize, kMaxPayloadSize + 1}) {
        SCOPED_TRACE(size);
        Channel channel;
        channel.replySize = size;
        channel.Write(64, {}, 5);
        const bool fits = size <= kMaxPayloadSize;
        EXPECT_EQ(channel.Handle(), fits ? ControlRequestOutcome::Replied : ControlRequestOutcome::ReplyTooLong);
        // The request's sequence would appear at offset 26 of a written reply, so a 0 there shows
        // that the response was left alone.
        EXPECT_EQ(U32At(channel.response, 26), fits ? 5u : 0u);
    }
}

TEST(ControlRequestFraming, BytesTheClientChangesDuringTheHandlerNeverReachIt) {
    Channel channel;
    channel.Write(74, {1, 2, 3, 4}, 9);
    // Bytes 30 to 33 are the four payload bytes, after the 2-byte length and the 28-byte header. A
    // handler given a view of the region would record 0xEE here.
    channel.duringDispatch = [&] { std::fill(channel.request.begin() + 30, channel.request.begin() + 34, 0xEE); };
    ASSERT_EQ(channel.Handle(), ControlRequestOutcome::Replied);
    EXPECT_EQ(channel.handled[0], (Bytes{1, 2, 3, 4}));
}

// The versions served are 1 to 3, and the result is the top of the overlap: 1 to 5 gives 3, and 0
// to 2 gives 2. A range of 4 to 5 has no overlap, and 0 to 0 meets no real version, so both give
// 0.
TEST(ControlWire, TheHelloAgreesOnTheHighestCommonVersion) {
    const struct {
        std::uint16_t minimum, maximum, version;
    } kRows[] = {{1, 5, 3}, {4, 5, 0}, {0, 0, 0}, {1, 1, 1}, {0, 2, 2}, {3, 3, 3}};
    for (const auto& row : kRows) EXPECT_EQ(NegotiateControlVersion(row.minimum, row.maximum), row.version) << row.minimum << "," << row.maximum;
}

TEST(ControlWire, TheReaderFailsForGoodAndTheWriterCutsLongStrings) {
    const Bytes payload{2, 0, 'h', 0, 'i', 0, 7};
    ControlPayloadReader reader(payload);
    std::u16string text;
    ASSERT_TRUE(reader.ReadString(2, text));
    EXPECT_EQ(text, u"hi");
    std::uint8_t last = 0;
    ASSERT_TRUE(reader.ReadU8(last));
    EXPECT_TRUE(reader.AtEnd());
    std::uint32_t more = 0;
    EXPECT_FALSE(reader.ReadU32(more));
    // All bytes were already consumed, yet the failed read turns this false. One AtEnd check after
    // the last field therefore covers both failed reads and leftover bytes.
    EXPECT_FALSE(reader.AtEnd());

    ControlPayloadReader tooLong(payload);
    // The string states 2 units and the limit is 1. Unlike the writer, the reader does not cut the
    // string but fails, and later reads fail too although bytes remain.
    EXPECT_FALSE(tooLong.ReadString(1, text));
    EXPECT_FALSE(tooLong.ReadU8(last)) << "failed for good";

    const Bytes rect{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    ControlPayloadReader flat(rect);
    ControlRect area;
    EXPECT_FALSE(flat.ReadRect(area)) << "a width of 0";
    // All 16 bytes of the rectangle were consumed, so a bad value does not put the reader out of
    // step with the fields that follow.
    EXPECT_TRUE(flat.AtEnd()) << "but the reader goes on";

    Bytes reply{9};
    // Begin discards the 9 already in the buffer. The length written before the string is the cut
    // one, 3, so a reader stays aligned with the number after it.
    ControlReplyWriter(reply).Begin().WriteString(u"abcdef", 3).U32(0x01020304);
    EXPECT_EQ(reply, (Bytes{3, 0, 'a', 0, 'b', 0, 'c', 0, 4, 3, 2, 1}));
    EXPECT_EQ(ToUtf8OrReplacement(u"\xD800"), "\xEF\xBF\xBD");
    // The payload has to be exactly as long as the number: three bytes give no value, nor does an
    // empty payload for a single byte.
    EXPECT_EQ(ReadExactU32(Bytes{1, 0, 0, 0}), 1u);
    EXPECT_FALSE(ReadExactU32(Bytes{1, 0, 0}));
    EXPECT_FALSE(ReadExactU8(Bytes{}));
}

TEST(ControlWire, TheDiagnosticListSendsTheFirst16ProblemsWithTheirArgumentsCut) {
    std::vector<scripting::Diagnostic> problems;
    problems.push_back({scripting::DiagnosticCode{7}, 3, 14, {std::string(130, 'x'), "\xC3\xA9"}});
    for (int i = 0; i < 20; ++i) problems.push_back({scripting::DiagnosticCode{40}, 0, 0});
    Bytes reply;
    ControlReplyWriter writer(reply);
    WriteDiagnosticList(writer.Begin(), problems);
    // The list starts with its 16-bit count, 16 of the 21 problems. Each record holds a 16-bit
    // code, two 32-bit numbers, the number of arguments in one byte, and then the arguments as
    // UTF-16 with their lengths. The 130 characters are cut to 128.
    Bytes expected{16, 0, 7, 0, 3, 0, 0, 0, 14, 0, 0, 0, 2, 128, 0};
    for (int i = 0; i < 128; ++i) expected.insert(expected.end(), {'x', 0});
    expected.insert(expected.end(), {1, 0, 0xE9, 0});
    // A record without arguments takes 11 bytes: 2 for the code, 4 and 4 for the numbers, and 1
    // for the argument count.
    for (int i = 0; i < 15; ++i) expected.insert(expected.end(), {40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(reply, expected);
}

}  // namespace
}  // namespace vn::app::control
