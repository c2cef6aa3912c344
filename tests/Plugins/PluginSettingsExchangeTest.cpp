// The configuration window's settings requests through the supervisor: sent under a new sequence to a
// plugin granted SettingsExchange, its valid reply handed back as received, and anything else ending
// unanswered or unavailable.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Plugins/PluginSupervisorFakes.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using plugin_fakes::Message;
using settings_exchange::PluginSettingRequest;
using settings_exchange::SettingOperation;

// 0x180 is 0x100 on top of the 0x80 that p.styles gets alone below, and that plugin is refused.
constexpr std::uint32_t kSettingsExchange = 0x180;  // with Styles

// The sequence is the first four bytes of a request, and a reply has to begin with the same four.
std::uint32_t Sequence(const Message& payload) { return ReadU32(payload, 0); }

// Writes the sequence low byte first, so 1 becomes 1, 0, 0, 0, and appends the rest unchanged,
// which lets a row build a malformed body.
Message Reply(std::uint32_t sequence, std::vector<std::uint8_t> rest) {
    Message reply{static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(sequence >> 8),
                  static_cast<std::uint8_t>(sequence >> 16), static_cast<std::uint8_t>(sequence >> 24)};
    reply.insert(reply.end(), rest.begin(), rest.end());
    return reply;
}

PluginSettingRequest KeyOnly(std::string key) {
    PluginSettingRequest request;
    request.operation = SettingOperation::KeyOnly;
    request.key = std::move(key);
    return request;
}

TEST(PluginSettingsExchange, AValidReplyToThePendingRequestComesBackAsReceived) {
    // The replies that fail differ from the valid one in a single respect: a sequence one too low,
    // or one byte too many. A refusal from the plugin, 4 then 3, is still a valid reply and is
    // passed on, not turned into an error.
    const struct {
        const char* what;
        std::function<std::optional<Message>(const Message&)> answer;
        PluginSettingStatus status;
        std::vector<std::uint8_t> bytes;
    } kRows[] = {
        {"answered", [](const Message& r) { return Reply(Sequence(r), {4, 0}); }, PluginSettingStatus::Answered, {4, 0}},
        {"a refusal without a body", [](const Message& r) { return Reply(Sequence(r), {4, 3}); }, PluginSettingStatus::Answered,
         {4, 3}},
        {"the old sequence", [](const Message& r) { return Reply(Sequence(r) - 1, {4, 0}); }, PluginSettingStatus::NoAnswer, {}},
        {"a trailing byte", [](const Message& r) { return Reply(Sequence(r), {4, 0, 0}); }, PluginSettingStatus::NoAnswer, {}},
        {"silent", [](const Message&) { return std::nullopt; }, PluginSettingStatus::NoAnswer, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        plugin_fakes::FakeSupervisorRig rig;
        plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kSettingsExchange);
        std::vector<Message> requests;
        peer.answerSettings = [&](const Message& request) {
            requests.push_back(request);
            return row.answer(request);
        };
        rig.Start();
        // The silent row has to sit out this wait on both of its requests, so it is kept short.
        rig.supervisor.SetSettingsReplyWait(50ms);
        // The second round shows that the sequence advances even when the first request went
        // unanswered, and that such a failure does not block the next exchange.
        for (std::uint32_t sequence : {1u, 2u}) {
            const PluginSettingReply reply = rig.supervisor.ExchangePluginSettings("p", KeyOnly("colours"));
            EXPECT_EQ(reply.status, row.status);
            // The bytes handed back start after the sequence.
            EXPECT_EQ(reply.bytes, row.bytes);
            // One message per exchange: an unanswered request is not sent again.
            ASSERT_EQ(requests.size(), sequence);
            // After the sequence come the 4, then the key's length as two bytes, low byte first
            // (7, 0 for "colours"), then the key itself.
            EXPECT_EQ(requests.back(), (Message{static_cast<std::uint8_t>(sequence), 0, 0, 0, 4, 7, 0, 'c', 'o', 'l', 'o', 'u', 'r', 's'}));
        }
    }
}

// Three separate causes give the same status: an id that is not registered, a plugin without the
// grant, and a key the host rejects before sending.
TEST(PluginSettingsExchange, APluginThatCannotAnswerIsUnavailableAndABrokenRequestIsNeverSent) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kSettingsExchange);
    int asked = 0;
    peer.answerSettings = [&](const Message& r) {
        ++asked;
        return std::optional<Message>(Reply(Sequence(r), {4, 0}));
    };
    rig.Add("p.styles", 0x80);
    rig.Start();
    EXPECT_EQ(rig.supervisor.ExchangePluginSettings("p.gone", KeyOnly("x")).status, PluginSettingStatus::Unavailable);
    EXPECT_EQ(rig.supervisor.ExchangePluginSettings("p.styles", KeyOnly("x")).status, PluginSettingStatus::Unavailable);
    EXPECT_EQ(rig.supervisor.ExchangePluginSettings("p", KeyOnly("Not A Key")).status, PluginSettingStatus::Unavailable);
    // Checked before the valid request below, which does reach the plugin and would raise the
    // count.
    EXPECT_EQ(asked, 0);
    // The same plugin answers a well-formed key, so the refusal of "Not A Key" came from the key
    // and left the exchange usable.
    EXPECT_EQ(rig.supervisor.ExchangePluginSettings("p", KeyOnly("ok")).status, PluginSettingStatus::Answered);
}

}  // namespace
}  // namespace vn::app
