// Script commands to plugins: the refusals, one command with the plugin at a time and the rest queued in
// order, the time-out and the run's stop giving a command up, late replies told once a second, and a
// stopped plugin ending every command that waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Support/CapturedLines.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using base::StringId;
using plugin_fakes::ScriptedPlugin;

// Sends commands through SendPluginCommand to a scripted plugin whose answers each test controls:
// a reply, a delayed reply, or nullopt for none. The result separates two outcomes. A refused
// command has completed false and an error text, while one that was given up has completed true
// and an empty reply. Sending blocks the caller, so tests that need overlapping commands run them
// on threads and poll the queue or the plugin's recorded sequences before the next step. Those
// sequences show what really went out and in what order, and they are read under lateAnswersMutex
// because other threads may still be adding to them.
constexpr std::uint32_t kCommands = 0x8;

// Results carry their error as UTF-8, so the expected string is looked up in English and converted
// before comparing.
std::string Text(StringId id) { return base::Utf16ToUtf8(base::EnglishText(id)); }

// "Peer" accepts commands; "Drawer" only draws, is not the renderer and so never runs.
struct CommandRig : plugin_fakes::FakeSupervisorRig {
    ScriptedPlugin& peer;
    // The queue limit and both registrations are in place before Start, so the supervisor starts
    // with them.
    explicit CommandRig(std::int32_t queueLimit = 10) : peer(Add("p.peer", kCommands)) {
        Registration("p.peer").display_name = u"Peer";
        // Drawer's start fails, so it never connects. Its refusal therefore rests on the claims
        // stored in the registration.
        Add("p.drawer").startFails = true;
        Registration("p.drawer").display_name = u"Drawer";
        Registration("p.drawer").last_known_claims = 0x1;
        settings.general.max_plugin_command_queue_size = queueLimit;
        Start();
    }
};

TEST(PluginCommands, ACommandThatCannotBeSentFailsWithItsReason) {
    CommandRig rig;
    // The limits are tried one step past the edge: 10001 ms against 10 s, and 32761 bytes against
    // 32760. The target "peer" differs from the existing "Peer" only in case, which shows that
    // names are matched exactly.
    const struct {
        const char* what;
        std::u16string name;
        std::size_t bytes;
        std::int32_t timeout;
        StringId error;
    } kRows[] = {
        {"a time-out over 10 s", u"Peer", 4, 10001, StringId::PluginMessageTimeoutOutOfRange},
        {"a negative time-out", u"Peer", 4, -1, StringId::PluginMessageTimeoutOutOfRange},
        {"a message over 32,760 bytes", u"Peer", 32761, 0, StringId::PluginCommandTooLong},
        {"no such plugin", u"peer", 4, 0, StringId::PluginCommandNoTarget},
        {"a plugin that only draws", u"Drawer", 4, 0, StringId::PluginCommandPresenterOnly},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const PluginCommandResult result = rig.supervisor.SendPluginCommand(row.name, std::string(row.bytes, 'x'), row.timeout);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.error, Text(row.error));
    }
    // The longest message goes out whole.
    const PluginCommandResult longest = rig.supervisor.SendPluginCommand(u"Peer", std::string(32760, 'x'), 0);
    // A time-out of 0 does not wait for an answer, and the command still counts as completed.
    EXPECT_TRUE(longest.completed);
    const std::vector<plugin_fakes::Message> received = rig.peer.AllReceived();
    // A count of one also proves that none of the refused commands above reached the plugin.
    ASSERT_EQ(plugin_fakes::CountOf(received, 0x32), 1u);
    // Eight bytes come before the text, so the longest message is 8 + 32760 = 32768 bytes in all.
    EXPECT_EQ(received.back().size(), 4u + 4u + 32760u);
}

TEST(PluginCommands, CommandsGoOutOneAtATimeInOrderAndAFullQueueRefusesMore) {
    // With a limit of 0 one command can be with the plugin and nothing may wait behind it. With 2,
    // one is with the plugin and two wait, so limit + 1 callers fill it exactly.
    for (const std::int32_t limit : {0, 2}) {
        SCOPED_TRACE(limit);
        CommandRig rig(limit);
        std::vector<std::string> replies(static_cast<std::size_t>(limit) + 1);
        std::vector<std::jthread> callers;
        // The first waits with the plugin, the others in the queue: none is answered yet.
        rig.peer.answerCommand = [](const std::string&) { return std::nullopt; };
        for (std::size_t i = 0; i < replies.size(); ++i) {
            // Each waits longer than the one before it, so it is sent well before its own time-out.
            const auto timeout = static_cast<std::int32_t>(200 + 300 * i);
            // i and timeout are captured by value because they change or end with the loop pass,
            // while the thread runs on. The replies vector already has its final size, so
            // references into it stay valid.
            callers.emplace_back(
                [&, i, timeout] { replies[i] = rig.supervisor.SendPluginCommand(u"Peer", "c" + std::to_string(i), timeout).reply; });
            // The next caller starts only after this one is in place: for i = 2, one command in
            // flight and two queued. Without the wait the threads could queue in another order.
            ASSERT_TRUE(testing::Eventually([&] {
                auto& commands = rig.Managed("p.peer")->commands;
                std::lock_guard lock(commands.mutex);
                return commands.inFlight && commands.queue.size() == i;
            }, 5s));
        }
        const PluginCommandResult refused = rig.supervisor.SendPluginCommand(u"Peer", "more", 0);
        EXPECT_FALSE(refused.completed);
        EXPECT_EQ(refused.error, Text(StringId::PluginCommandQueueFull));
        // Destroying the jthreads joins them, so from here on no caller is still waiting.
        callers.clear();
        // Each waited out its time-out with the plugin, which then got the next: consecutive sequences.
        std::lock_guard lock(rig.peer.lateAnswersMutex);
        std::vector<std::uint32_t> expected;
        // The time-outs are 200, 500 and 800 ms. With a limit of 2 the plugin must have seen 1, 2,
        // 3; with 0 just 1, as the refused command used up no number.
        for (std::uint32_t s = 1; s <= replies.size(); ++s) expected.push_back(s);
        EXPECT_EQ(rig.peer.commandSequences, expected);
    }
}

TEST(PluginCommands, AnAnsweredCommandGivesTheReplyAndTheNextOneGoesOut) {
    CommandRig rig;
    rig.peer.answerCommand = [](const std::string& message) { return "re " + message; };
    // The delay keeps a command with the plugin long enough for the others to pile up behind it.
    rig.peer.commandReplyDelay = 20ms;
    std::vector<std::string> replies(3);
    {
        std::vector<std::jthread> callers;
        for (std::size_t i = 0; i < replies.size(); ++i)
            callers.emplace_back([&, i] { replies[i] = rig.supervisor.SendPluginCommand(u"Peer", "c" + std::to_string(i), 5000).reply; });
    }
    // The three threads may be served in any order, so each reply is matched to its own message:
    // "c1" must get "re c1". Only the sequence numbers are fixed.
    for (std::size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i], "re c" + std::to_string(i));
    std::lock_guard lock(rig.peer.lateAnswersMutex);
    EXPECT_EQ(rig.peer.commandSequences, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(PluginCommands, AQueuedCommandThatExpiresIsNeverSent) {
    CommandRig rig;
    // The return type is spelled out because the two returns, nullopt and a string, would not
    // deduce to one type.
    rig.peer.answerCommand = [](const std::string& message) -> std::optional<std::string> {
        if (message == "first") return std::nullopt;
        return "re " + message;
    };
    std::jthread first([&] { (void)rig.supervisor.SendPluginCommand(u"Peer", "first", 300); });
    // "first" must be with the plugin before "queued" is sent, or "queued" could go out ahead of
    // it.
    ASSERT_TRUE(testing::Eventually([&] {
        std::lock_guard lock(rig.peer.lateAnswersMutex);
        return rig.peer.commandSequences.size() == 1;
    }, 5s));
    // 50 ms run out while "first" still holds the plugin for its 300 ms, so this command ends in
    // the queue.
    EXPECT_EQ(rig.supervisor.SendPluginCommand(u"Peer", "queued", 50).reply, "");
    first.join();
    // With "first" given up the plugin is free again, and "after" goes out as sequence 2.
    EXPECT_EQ(rig.supervisor.SendPluginCommand(u"Peer", "after", 5000).reply, "re after");
    std::lock_guard lock(rig.peer.lateAnswersMutex);
    EXPECT_EQ(rig.peer.commandSequences, (std::vector<std::uint32_t>{1, 2})) << "the expired one took no sequence";
}

TEST(PluginCommands, ALateReplyIsToldAtMostOnceASecondWithoutControlCharacters) {
    CommandRig rig;
    testing::CapturedLines lines;
    // With a time-out of 0 nobody waits for sequence 1 any more, so a reply to it can only be
    // late.
    const PluginCommandResult sent = rig.supervisor.SendPluginCommand(u"Peer", "slow", 0);
    EXPECT_TRUE(sent.completed);
    EXPECT_EQ(sent.reply, "");
    rig.peer.Sends(plugin_fakes::CommandReply(1, "done\r\nforged"));
    // Sequence 7 was never sent, yet it counts as late too. It follows within the same second, so
    // it adds no second line.
    rig.peer.Sends(plugin_fakes::CommandReply(7, "again"));
    ASSERT_EQ(lines.System().size(), 1u);
    // The carriage return and the line feed each become U+FFFD, so the reply stays on one line.
    // The expected literal is split before "forged" because its f would otherwise be read as
    // another hex digit of \xFFFD.
    EXPECT_EQ(lines.System()[0], u"Plugin 'Peer': received a late PluginSendMessage response (its wait had already timed out): "
                                 u"done\xFFFD\xFFFD" u"forged");
}

TEST(PluginCommands, TheRunsStopAndThePluginsStopEndTheWait) {
    CommandRig rig;
    rig.peer.answerCommand = [](const std::string&) { return std::nullopt; };
    std::stop_source stop;
    PluginCommandResult stopped;
    // 10000 ms is the longest time-out allowed, so an early return must come from the stop token.
    std::jthread caller([&] { stopped = rig.supervisor.SendPluginCommand(u"Peer", "wait", 10000, stop.get_token()); });
    ASSERT_TRUE(testing::Eventually([&] {
        std::lock_guard lock(rig.peer.lateAnswersMutex);
        return rig.peer.commandSequences.size() == 1;
    }, 5s));
    stop.request_stop();
    caller.join();
    EXPECT_TRUE(stopped.completed);
    EXPECT_EQ(stopped.reply, "");

    // Three waiting when the process stops: all end with an empty reply.
    std::vector<PluginCommandResult> results(3);
    {
        std::vector<std::jthread> callers;
        for (std::size_t i = 0; i < results.size(); ++i)
            callers.emplace_back([&, i] { results[i] = rig.supervisor.SendPluginCommand(u"Peer", "w", 10000); });
        // Two queued means the third is with the plugin, so the stop has to end both kinds of
        // waiting.
        ASSERT_TRUE(testing::Eventually([&] {
            std::lock_guard lock(rig.Managed("p.peer")->commands.mutex);
            return rig.Managed("p.peer")->commands.queue.size() == 2;
        }, 5s));
        // This must happen inside the block: its end joins the callers, which would otherwise sit
        // out their ten seconds.
        rig.supervisor.StopPluginProcess(*rig.Managed("p.peer"));
    }
    for (const PluginCommandResult& result : results) {
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.reply, "");
    }
}

}  // namespace
}  // namespace vn::app
