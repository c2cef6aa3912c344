// The request table's own rules: the hello's negotiation and its reply, and the version each type needs.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "ConfigWindow/ControlDispatch.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload is two little-endian 16-bit numbers, the lowest and highest version the client
// speaks. For 1 to 5 the reply starts with 1 and then the agreed version 3; for 4 to 5 nothing is
// shared, so it starts with 0 and names version 0.
TEST(ControlDispatch, TheHelloNegotiatesAndItsReplyTellsTheOutcome) {
    const struct {
        Bytes payload;
        bool answered;
        Bytes reply;
        std::uint16_t version;
    } kRows[] = {
        {{1, 0, 5, 0}, true, {1, 3, 0, 0, 0, 0, 0}, 3},
        {{4, 0, 5, 0}, true, {0, 0, 0, 1, 0, 0, 0}, 0},
        {{0, 0, 0, 0}, true, {0, 0, 0, 1, 0, 0, 0}, 0},
        {{1, 0, 2, 0}, true, {1, 2, 0, 0, 0, 0, 0}, 2},
        {{1, 0, 5}, false, {}, 9},
        {{1, 0, 5, 0, 0}, false, {}, 9},
    };
    for (const auto& row : kRows) {
        ControlSessionState session;
        // No row negotiates 9, so it tells a stored 0, the result of a refusal, from a session
        // left untouched. Payloads of 3 or 5 bytes are malformed and must leave the 9 in place.
        session.negotiatedVersion = 9;
        Bytes reply;
        std::uint16_t replyType = 0;
        DispatchOneMessage({row.payload, kHelloRequest, 1}, session, {}, reply, replyType);
        EXPECT_EQ(replyType, row.answered ? kHelloReply : 0);
        EXPECT_EQ(reply, row.reply);
        EXPECT_EQ(session.negotiatedVersion, row.version) << "stored even when refused";
    }
}

// The rows sit at the edges of the ranges: 118 to 125 need version 2 and 126 to 131 need version
// 3, while 117 and 132 on either side need just 1.
TEST(ControlDispatch, ATypeIsServedOnlyFromItsVersion) {
    const struct {
        std::uint16_t type;
        std::uint16_t version;
    } kRows[] = {{20, 1}, {116, 1}, {117, 1}, {118, 2}, {125, 2}, {126, 3}, {131, 3}, {132, 1}};
    for (const auto& row : kRows) EXPECT_EQ(RequiredControlVersion(row.type), row.version) << row.type;
    // Odd types, 0 and types without a handler yet get no reply.
    for (const std::uint16_t type : {0, 2, 3, 21, 118, 126}) {
        ControlSessionState session;
        Bytes reply;
        std::uint16_t replyType = 0;
        DispatchOneMessage({Bytes{1}, type, 1}, session, {}, reply, replyType);
        EXPECT_EQ(replyType, 0) << type;
    }
}

TEST(ControlDispatch, TheScriptCheckIsAnsweredFromTheTableAndTheProgramsRequestsNeedItsHost) {
    ControlSessionState session;
    Bytes reply;
    std::uint16_t replyType = 0;
    DispatchOneMessage({Bytes{2, 1, 0, '(', 0}, 76, 1}, session, {}, reply, replyType);
    EXPECT_EQ(replyType, 77);
    EXPECT_EQ(reply.at(0), 1);
    // The first dispatch left 77 here, so without this reset the check below could not show that
    // request 64 got no reply.
    replyType = 0;
    DispatchOneMessage({Bytes{}, 64, 1}, session, {}, reply, replyType);
    EXPECT_EQ(replyType, 0) << "no host";
}

// The dry run's request reaches whatever answers it, without the program's host, with the server's
// stop; with nothing to answer it, or an answer of none, it gets no reply.
TEST(ControlDispatch, TheDryRunGoesToItsOwnServiceWithTheServersStop) {
    class EchoDryRun final : public IDryRunRequests {
    public:
        // The last byte of the answer shows the state of the stop token that arrived, so {7} with
        // a stopped token comes back as {7, 1}. A default token has no stop source and reports 0.
        std::optional<Bytes> AnswerDryRun(std::span<const std::uint8_t> payload, std::stop_token stop) override {
            if (payload.empty()) return std::nullopt;
            Bytes echoed(payload.begin(), payload.end());
            echoed.push_back(stop.stop_requested() ? 1 : 0);
            return echoed;
        }
    } echo;
    std::stop_source stopped;
    stopped.request_stop();
    const struct {
        IDryRunRequests* service;
        Bytes payload;
        std::stop_token stop;
        std::uint16_t replyType;
        Bytes reply;
    } kRows[] = {{&echo, {7, 8}, {}, kDryRunReply, {7, 8, 0}},
                 {&echo, {7}, stopped.get_token(), kDryRunReply, {7, 1}},
                 {&echo, {}, {}, 0, {}},
                 {nullptr, {7, 8}, {}, 0, {}}};
    for (const auto& row : kRows) {
        ControlSessionState session;
        Bytes reply;
        std::uint16_t replyType = 0;
        DispatchOneMessage({row.payload, kDryRunRequest, 1}, session, {.dryRun = row.service, .stop = row.stop}, reply, replyType);
        EXPECT_EQ(replyType, row.replyType);
        // Without a reply type the buffer's contents do not matter, so they are compared only when
        // there is a reply.
        if (row.replyType != 0) {
            EXPECT_EQ(reply, row.reply);
        }
    }
}

}  // namespace
}  // namespace vn::app::control
