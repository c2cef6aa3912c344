// PluginSendMessage over a recording host standing for the plugin supervisor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins/Plugin/PluginCommandHost.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Stands in for the receiver of plugin commands: it records each command and returns a preset
// outcome. PluginSendMessage checks the timeout, passes name, message, timeout and stop token to
// the host that is set, and turns the outcome into a text value or an error. The host is
// process-wide state, so each test that needs one installs it through HostScope.
class RecordingCommandHost final : public IPluginCommandHost {
public:
    PluginCommandOutcome outcome{true, "pong", {}};
    // Holds copies, since the name and message arrive as views that need not outlive the call.
    struct Call {
        std::u16string name;
        std::string message;
        std::int32_t timeout;
        bool stoppable;
    };
    std::vector<Call> calls;

    PluginCommandOutcome SendPluginCommand(std::u16string_view name, std::string_view message, std::int32_t timeout,
                                           std::stop_token stop) override {
        calls.push_back({std::u16string(name), std::string(message), timeout, stop.stop_possible()});
        return outcome;
    }
};

// The member host is built before the constructor's body and destroyed after the destructor's, so
// the pointer set here never outlives it.
struct HostScope {
    HostScope() { SetPluginCommandHost(&host); }
    ~HostScope() { SetPluginCommandHost(nullptr); }
    RecordingCommandHost host;
};

TEST(PluginSendMessage, TheReplyComesBackAsTextAndTheRunsStopGoesWithTheCommand) {
    HostScope scope;
    std::stop_source stop;
    ExecutionContext context;
    context.stopToken = stop.get_token();
    // Both ends of the accepted range, 0 and 10000.
    for (const std::int64_t timeout : {0, 10000}) {
        const CallOutcome outcome = CallBuiltin(Bi_PluginSendMessage, {T(u"Peer"), T(u"st\u00e4tus"), I(timeout)}, context);
        EXPECT_TRUE(outcome.value) << Describe(outcome);
        EXPECT_EQ(outcome.value, T(u"pong"));
    }
    ASSERT_EQ(scope.host.calls.size(), 2u);
    EXPECT_EQ(scope.host.calls[0].name, u"Peer");
    // The message crosses as UTF-8: U+00E4 becomes the two bytes C3 A4.
    EXPECT_EQ(scope.host.calls[0].message, "st\xC3\xA4tus");
    EXPECT_EQ(scope.host.calls[1].timeout, 10000);
    // True only if the context's token was handed on; a default token reports false.
    EXPECT_TRUE(scope.host.calls[0].stoppable);
}

TEST(PluginSendMessage, ATimeOutOutOfRangeOrARefusalFailsWithItsText) {
    HostScope scope;
    // One past each end, and 2^40, whose low 32 bits are 0 and would pass as a valid timeout if
    // narrowed before the check.
    for (const std::int64_t timeout : {std::int64_t{10001}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        const CallOutcome outcome = CallBuiltin(Bi_PluginSendMessage, {T(u"Peer"), T(u"x"), I(timeout)});
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error, ErrorText(base::StringId::PluginMessageTimeoutOutOfRange)) << timeout;
    }
    EXPECT_TRUE(scope.host.calls.empty());

    scope.host.outcome = {false, {}, "the host's own reason"};
    const CallOutcome refused = CallBuiltin(Bi_PluginSendMessage, {T(u"Peer"), T(u"x"), I(5)});
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(refused.error, "the host's own reason");
}

TEST(PluginSendMessage, WithoutAPluginHostNoPluginTakesCommands) {
    // Relies on the earlier scopes having set the host back to null.
    const CallOutcome outcome = CallBuiltin(Bi_PluginSendMessage, {T(u"Peer"), T(u"x"), I(5)});
    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(outcome.error, ErrorText(base::StringId::PluginCommandNoTarget));
}

}  // namespace
}  // namespace vn::scripting
