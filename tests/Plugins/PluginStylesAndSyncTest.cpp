// What the supervisor keeps of a plugin's style pages and how it answers for them, and the presentation
// sync a screen capture waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Plugins/PluginSupervisorFakes.h"
#include "Plugins/StylePageSupport.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Support/CapturedLines.h"

namespace vn::app {
namespace {

using namespace style_pages;
using presentation::PresentationMessageType;
using namespace std::chrono_literals;

// Capability bits a scripted plugin asks for in its handshake.
constexpr std::uint32_t kTrail = 0x1, kHints = 0x2, kStyles = 0x80;

plugin_fakes::Message StylePageMessage(const Bytes& payload) {
    return PluginMessageWriter(PresentationMessageType::StyleCatalogPage).Bytes(payload).Finish();
}

// A missing catalogue and an empty one both give an empty list, so the cases test absence on the
// optional itself.
std::vector<std::int32_t> IdsOf(const std::optional<std::vector<PluginStyleEntry>>& catalogue) {
    std::vector<std::int32_t> ids;
    if (catalogue)
        for (const PluginStyleEntry& style : *catalogue) ids.push_back(style.id);
    return ids;
}

struct StyledRig {
    // The plugin must be added before Start, which publishes the settings and launches what is
    // registered in them.
    explicit StyledRig(std::uint32_t requested = kTrail | kStyles) : peer(rig.Add("r", requested)) {
        rig.Start();
        // The fake clock's sleeps give the scripted plugin its turns, so the handshake is already
        // done when Start returns.
        EXPECT_TRUE(rig.Managed("r")->connected.load());
    }
    // Must stay declared before the reference: members are initialised in this order, and the
    // reference comes from a call on the rig.
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer;
};

TEST(PluginStyleCatalogue, ACompleteCatalogueIsKeptUntilTheProcessStops) {
    StyledRig styled;
    auto& supervisor = styled.rig.supervisor;
    EXPECT_FALSE(supervisor.GetStyleCatalog("r"));
    styled.peer.Sends(StylePageMessage(Page(3, 0, {Style(7, "a"), Style(9, "b")})));
    EXPECT_FALSE(supervisor.GetStyleCatalog("r"));  // a page still missing
    // Starts at index 2, where the first page's two styles ended, and brings the announced total
    // of 3.
    styled.peer.Sends(StylePageMessage(Page(3, 2, {Style(12, "c")})));
    EXPECT_EQ(IdsOf(supervisor.GetStyleCatalog("r")), (std::vector<std::int32_t>{7, 9, 12}));
    EXPECT_FALSE(supervisor.GetStyleCatalog("other"));

    // With candidates 7, 9 and 12, the current one 9 and random 5, the pick is 5 modulo 2 = 1: 12.
    EXPECT_EQ(supervisor.PickShuffleStyle("r", {}, 9, 5), 12);
    EXPECT_EQ(supervisor.PickShuffleStyle("other", {}, 9, 5), 0);

    // The catalogue belongs to the running process, so stopping it leaves nothing to list and a
    // shuffle pick of 0.
    supervisor.StopPluginProcess(*styled.rig.Managed("r"));
    EXPECT_FALSE(supervisor.GetStyleCatalog("r"));
    EXPECT_EQ(supervisor.PickShuffleStyle("r", {}, 9, 5), 0);
}

TEST(PluginStyleCatalogue, PagesFromAPluginWithoutStylesAreIgnored) {
    StyledRig styled(kTrail);
    testing::CapturedLines lines;
    styled.peer.Sends(StylePageMessage(Page(1, 0, {Style(7, "a")})));
    // Three bytes are no valid page, yet nothing is logged: without the Styles capability even a
    // malformed page is passed over.
    styled.peer.Sends(StylePageMessage({1, 2, 3}));
    EXPECT_FALSE(styled.rig.supervisor.GetStyleCatalog("r"));
    EXPECT_TRUE(lines.System().empty());
}

TEST(PluginStyleCatalogue, ARefusedListKeepsTheLastOneAndIsReportedAtMostOnceASecond) {
    StyledRig styled;
    testing::CapturedLines lines;
    styled.peer.Sends(StylePageMessage(Page(1, 0, {Style(7, "a")})));
    // The fake clock stands still here, so these 20 refusals and the one after them fall into the
    // same instant and leave one line.
    for (int flood = 0; flood < 20; ++flood) styled.peer.Sends(StylePageMessage(Page(300, 0, {})));
    styled.peer.Sends(StylePageMessage(Page(2, 0, {Style(1, "x"), Style(1, "y")})));
    EXPECT_EQ(IdsOf(styled.rig.supervisor.GetStyleCatalog("r")), std::vector<std::int32_t>{7});
    ASSERT_EQ(lines.System().size(), 1u);
    EXPECT_EQ(lines.System()[0], u"Plugin Plugin r: its list of styles was refused, so its styles can't be chosen until it sends a "
                                 u"valid one -- a page broke the wire rules (a bound, an id, a flag or a key)");
    // Exactly one second after the reported refusal, which is already enough for the next report.
    styled.rig.clock.Advance(1000ms);
    // The same page as before the pause, with id 1 twice. It was refused silently then; now its
    // own reason shows up in the log.
    styled.peer.Sends(StylePageMessage(Page(2, 0, {Style(1, "x"), Style(1, "y")})));
    ASSERT_EQ(lines.System().size(), 2u);
    EXPECT_NE(lines.System()[1].find(u"-- its pages were out of order"), std::u16string::npos);
}

// The plugin's answer, as its reader thread would deliver it, after a while or never.
void AnswerSyncs(plugin_fakes::ScriptedPlugin& peer, std::chrono::milliseconds after, int count,
                 std::vector<std::uint32_t>& bits, std::uint32_t shift = 0) {
    // Ends only after `count` answers, so the caller must cause that many syncs or its join will
    // hang.
    for (int answered = 0; answered < count;) {
        for (const plugin_fakes::Message& message : peer.channel->TakeAll()) {
            if (message[2] != plugin_fakes::K(PresentationMessageType::PresentationSync)) continue;
            // A real sleep on this thread, since the fake clock would not delay the answer in real
            // time.
            std::this_thread::sleep_for(after);
            // Records the sequence as received; the shift falsifies only the reply.
            bits.push_back(ReadU32(message, kMessageHeaderSize));
            peer.Sends(PluginMessageWriter(PresentationMessageType::PresentationSyncReply)
                           .U32(ReadU32(message, kMessageHeaderSize) + shift)
                           .Finish());
            ++answered;
        }
        // TakeAll returns at once on an empty queue, so this loop polls and gives way to the
        // waiting thread between turns.
        std::this_thread::yield();
    }
}

TEST(PresentationSync, AnAnswerWithThePendingSequenceEndsTheWait) {
    StyledRig styled(kHints);
    auto& supervisor = styled.rig.supervisor;
    // Clears what start-up left in the queue.
    styled.peer.AllReceived();
    std::vector<std::uint32_t> sequences;
    std::thread plugin([&] { AnswerSyncs(styled.peer, 0ms, 2, sequences); });
    EXPECT_TRUE(supervisor.WaitForPresentationSync("r", 5000ms));
    EXPECT_TRUE(supervisor.WaitForPresentationSync("r", 5000ms));
    // The plugin thread fills `sequences` without a lock, so it may be read only after the join.
    plugin.join();
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{1, 2}));

    // A wrong sequence, or a late answer, does not count.
    std::thread wrong([&] { AnswerSyncs(styled.peer, 0ms, 1, sequences, 1); });
    // The reply carries the sequence plus 1, so it arrives in time but matches nothing and the
    // wait runs out.
    EXPECT_FALSE(supervisor.WaitForPresentationSync("r", 100ms));
    wrong.join();
    std::thread late([&] { AnswerSyncs(styled.peer, 150ms, 1, sequences); });
    // The limit passes about 100 ms before the answer is sent.
    EXPECT_FALSE(supervisor.WaitForPresentationSync("r", 50ms));
    // Lets the late answer arrive before the next checks, and ends the thread's use of the rig.
    late.join();
    // A time-out of 0 does not wait.
    EXPECT_FALSE(supervisor.WaitForPresentationSync("r", 0ms));
    EXPECT_FALSE(supervisor.WaitForPresentationSync("nobody", 100ms));
}

TEST(PresentationSync, ThePluginMustHoldTheTrailOrTheHints) {
    StyledRig styled(kStyles | 0x4);
    EXPECT_FALSE(styled.rig.supervisor.WaitForPresentationSync("r", 100ms));
    // AllReceived joins what the plugin read during start-up with what is still queued, so a sync
    // sent at either time would be found.
    for (const plugin_fakes::Message& message : styled.peer.AllReceived())
        EXPECT_NE(message[2], plugin_fakes::K(PresentationMessageType::PresentationSync));
}

TEST(PresentationSync, TheSyncGoesUnderTheTrailWhenGranted) {
    StyledRig styled(kTrail | kHints);
    // Empties the queue, so that the count below covers only what the wait sends.
    styled.peer.AllReceived();
    // A limit of 0 returns false at once but still queues the sync.
    EXPECT_FALSE(styled.rig.supervisor.WaitForPresentationSync("r", 0ms));
    const std::vector<plugin_fakes::Message> sent = styled.peer.channel->TakeAll();
    // Holding both capabilities gives one sync, not one for each.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], plugin_fakes::K(PresentationMessageType::PresentationSync));
    EXPECT_TRUE(styled.rig.supervisor.MakeForwarder("r"));
}

}  // namespace
}  // namespace vn::app
