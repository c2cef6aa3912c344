// The plugin preview as the messages it sends: what a start, the input worker's events and a stop give
// the previewed plugin, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Input/InputEvent.h"
#include "Plugins/Presentation/PluginPreviewAction.h"
#include "Plugins/Presentation/PluginPreviewSession.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

using presentation::PresentationMessageType;
using Kind = PresentationMessageType;

// One call of the session's send function: the plugin addressed, the capability bit it was sent
// under and the complete message with its header. The accessors take payload offsets.
struct Sent {
    std::string plugin;
    std::uint32_t bit;
    std::vector<std::uint8_t> message;
    Kind Type() const { return static_cast<Kind>(message.at(2)); }
    std::uint32_t U32At(std::size_t payloadOffset) const { return ReadU32(message, kMessageHeaderSize + payloadOffset); }
    // Coordinates travel as 16-bit patterns; the cast restores the sign, so 0x8000 reads as
    // -32768.
    std::int16_t I16At(std::size_t payloadOffset) const {
        return static_cast<std::int16_t>(ReadU16(message, kMessageHeaderSize + payloadOffset));
    }
};

// The session may send from the main thread and from the input worker, so access to the list goes
// through the mutex. Take swaps in an empty list under the lock, and a message is then returned by
// one Take only.
struct PreviewLog {
    std::mutex mutex;
    std::vector<Sent> sent;
    std::vector<Sent> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(sent, {});
    }
};

// The session's send function writes into the log, so the log must be declared before the session
// and outlive it. Returning true tells the session that each message was sent.
struct PreviewRig {
    PreviewLog log;
    PluginPreviewSession session{[this](const std::string& plugin, std::uint32_t bit, std::vector<std::uint8_t> message) {
        std::lock_guard lock(log.mutex);
        log.sent.push_back({plugin, bit, std::move(message)});
        return true;
    }};
    // Button 5 and width 0 are chosen because they do not go out as they stand: both are expected
    // as 1 in the messages.
    static PluginPreviewSamples Samples(bool follows = false) {
        PluginPreviewSamples samples;
        samples.button = 5;
        samples.colorArgb = 0xFF00FF00;
        samples.widthPx = 0;
        samples.styleValue = 9;
        samples.hintFollowsCursor = follows;
        samples.heading = u"Plugin preview";
        samples.actionName = u"Sample action";
        samples.detail = u"Note";
        samples.message.title = u"Title";
        return samples;
    }
};

std::vector<Kind> Kinds(const std::vector<Sent>& sent) {
    std::vector<Kind> kinds;
    for (const Sent& message : sent) kinds.push_back(message.Type());
    return kinds;
}

constexpr std::uint32_t kTrail = 1, kHints = 2, kMessages = 4, kStyles = 0x80;

TEST(PluginPreviewSession, AStartSendsTheSamplesOfItsRolesNumberedFromTheUpperHalf) {
    PreviewRig rig;
    // Roles 7 is trail, hints and messages together (1 + 2 + 4). The style message needs no role
    // of its own: it comes with the trail.
    ASSERT_TRUE(rig.session.Start("p", 7, PreviewRig::Samples(), {100, 200}, 41));
    const std::vector<Sent> sent = rig.log.Take();
    ASSERT_EQ(Kinds(sent), (std::vector<Kind>{Kind::TrailBegin, Kind::TrailWidth, Kind::TrailStyle, Kind::HintShow,
                                              Kind::MessageShow}));
    // Parallel to the expected kinds above. The width goes under the trail bit, the style under
    // its own bit 0x80, so a plugin's grant for styles is judged apart from its grant for trails.
    const std::uint32_t bits[] = {kTrail, kTrail, kStyles, kHints, kMessages};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].plugin, "p");
        EXPECT_EQ(sent[i].bit, bits[i]);
    }
    // The stroke takes the counter's value, the hint the next one.
    EXPECT_EQ(sent[0].U32At(0), 0x80000000u);
    EXPECT_EQ(sent[0].message[kMessageHeaderSize + 4], 1);  // the draw key draws as the left button
    EXPECT_EQ(sent[1].message[kMessageHeaderSize + 4], 1);  // a width of 0 goes as 1
    EXPECT_EQ(sent[2].U32At(4), 9u);
    EXPECT_EQ(sent[3].U32At(0), 0x80000001u);
    EXPECT_EQ(sent[3].message[kMessageHeaderSize + 4], 1);       // visible
    EXPECT_EQ(ReadU16(sent[3].message, kMessageHeaderSize + 1037), 0xFFFF);  // no point count
    // The message id is the one handed to Start, not a value of the session's counter.
    EXPECT_EQ(sent[4].U32At(0), 41u);
    EXPECT_TRUE(rig.session.IsActive());
    EXPECT_TRUE(rig.session.NeedsInputHooks());
    EXPECT_EQ(rig.session.PreviewedPluginId(), "p");
}

// The refused values hold none of the bits 1, 2 and 4. Even the style bit 0x80 is not enough
// alone, and a refusal must come before anything is closed: "p" stays previewed and no message
// goes out.
TEST(PluginPreviewSession, RolesWithoutAPresentationBitAreRefusedAndLeaveARunningPreview) {
    PreviewRig rig;
    ASSERT_TRUE(rig.session.Start("p", kHints, PreviewRig::Samples(), {0, 0}, 1));
    rig.log.Take();
    for (const std::uint32_t roles : {0u, 8u, 0x80u}) EXPECT_FALSE(rig.session.Start("q", roles, PreviewRig::Samples(), {0, 0}, 2));
    EXPECT_TRUE(rig.log.Take().empty());
    EXPECT_EQ(rig.session.PreviewedPluginId(), "p");
    // A hint that does not follow the cursor needs no hooks.
    EXPECT_FALSE(rig.session.NeedsInputHooks());
}

// Run once with a hint that stays put and once with one that follows the cursor; the trail
// messages are the same in both passes.
TEST(PluginPreviewSession, TheInputWorkersEventsDriveTheSampleTrailAndAFollowingHint) {
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        PreviewRig rig;
        ASSERT_TRUE(rig.session.Start("p", kTrail | kHints, PreviewRig::Samples(follows), {0, 0}, 1));
        rig.log.Take();
        // Trail points hold 16-bit coordinates, so the session must clamp and not truncate: 40000
        // becomes 32767 and -40000 becomes -32768. Truncation would turn 40000 into -25536, on the
        // other side of the screen origin.
        rig.session.OnCursorMove({40000, -40000});
        std::vector<Sent> sent = rig.log.Take();
        std::vector<Kind> expected{Kind::TrailPoint};
        if (follows) expected.push_back(Kind::HintMove);
        ASSERT_EQ(Kinds(sent), expected);
        EXPECT_EQ(sent[0].U32At(0), 0x80000000u);
        EXPECT_EQ(sent[0].I16At(4), 32767);
        EXPECT_EQ(sent[0].I16At(6), -32768);
        if (follows) EXPECT_EQ(sent[1].U32At(0), 0x80000001u);

        // A right click ends the sample stroke as completed and starts the next with a new id.
        rig.session.RestartSampleTrail({5, 6});
        sent = rig.log.Take();
        ASSERT_EQ(Kinds(sent), (std::vector<Kind>{Kind::TrailEnd, Kind::TrailBegin, Kind::TrailWidth, Kind::TrailStyle}));
        EXPECT_EQ(sent[0].U32At(0), 0x80000000u);
        EXPECT_EQ(sent[0].message[kMessageHeaderSize + 4], 1);
        // Strokes and hints draw from one counter: the first stroke took 0x80000000, the hint
        // 0x80000001, so the new stroke gets 0x80000002. The hint keeps its id through the
        // restart.
        EXPECT_EQ(sent[1].U32At(0), 0x80000002u);

        // The stop ends the current stroke as abandoned and hides the hint.
        EXPECT_TRUE(rig.session.Stop());
        sent = rig.log.Take();
        ASSERT_EQ(Kinds(sent), (std::vector<Kind>{Kind::TrailEnd, Kind::HintHide}));
        EXPECT_EQ(sent[0].U32At(0), 0x80000002u);
        EXPECT_EQ(sent[0].message[kMessageHeaderSize + 4], 0);
        EXPECT_EQ(sent[1].U32At(0), 0x80000001u);
        // A stop with nothing running reports false, and a move arriving after the stop sends
        // nothing. The worker may still deliver such late events.
        EXPECT_FALSE(rig.session.Stop());
        rig.session.OnCursorMove({1, 1});
        EXPECT_TRUE(rig.log.Take().empty());
    }
}

// The hint follows the cursor here, so the session does want input events; the click must still be
// ignored because there is no stroke to end. The stop then closes just the roles that were
// started.
TEST(PluginPreviewSession, ARightClickWithoutTheTrailRoleDoesNothing) {
    PreviewRig rig;
    ASSERT_TRUE(rig.session.Start("p", kHints | kMessages, PreviewRig::Samples(true), {0, 0}, 1));
    rig.log.Take();
    rig.session.RestartSampleTrail({1, 1});
    EXPECT_TRUE(rig.log.Take().empty());
    EXPECT_TRUE(rig.session.Stop());
    EXPECT_EQ(Kinds(rig.log.Take()), (std::vector<Kind>{Kind::HintHide, Kind::MessageClose}));
}

// A demo is closed by a demo message with an all-zero payload and not by a kind of its own, so the
// tests tell start from end by the content or by the position in the list.
TEST(PluginPreviewSession, AStyleDemoEndsWithOneZeroDemoAndAStartForAnotherPluginClosesTheFirst) {
    PreviewRig rig;
    PluginStyleDemoParameters demo;
    demo.styleValue = 3;
    demo.roles = 3;
    rig.session.StartStyleDemo("p", demo);
    std::vector<Sent> sent = rig.log.Take();
    ASSERT_EQ(Kinds(sent), std::vector<Kind>{Kind::StyleDemo});
    EXPECT_EQ(sent[0].bit, kStyles);
    EXPECT_EQ(sent[0].U32At(0), 3u);
    EXPECT_TRUE(rig.session.IsStyleDemo());
    EXPECT_FALSE(rig.session.NeedsInputHooks());

    // The closing message for "p" must come before the first message for "q", and it is addressed
    // to the plugin that had the demo, not to the new one.
    ASSERT_TRUE(rig.session.Start("q", kTrail, PreviewRig::Samples(), {0, 0}, 1));
    sent = rig.log.Take();
    ASSERT_EQ(Kinds(sent), (std::vector<Kind>{Kind::StyleDemo, Kind::TrailBegin, Kind::TrailWidth, Kind::TrailStyle}));
    EXPECT_EQ(sent[0].plugin, "p");
    EXPECT_EQ(sent[0].message, std::vector<std::uint8_t>(BuildStyleDemoEndMessage()));
    // Past the 4 header bytes lie 27 payload bytes, each zero.
    EXPECT_EQ(std::vector<std::uint8_t>(sent[0].message.begin() + 4, sent[0].message.end()), std::vector<std::uint8_t>(27));
    EXPECT_EQ(sent[1].plugin, "q");

    // This also ends the trail preview of "q"; those messages are dropped with the demo's start,
    // so the single StyleDemo seen after Stop is the closing one.
    rig.session.StartStyleDemo("p", demo);
    rig.log.Take();
    EXPECT_TRUE(rig.session.Stop());
    EXPECT_EQ(Kinds(rig.log.Take()), std::vector<Kind>{Kind::StyleDemo});
}

// The action turns input events into session calls. It claims preview events whatever the
// session's state, leaves other event types to other handlers, and for Esc only calls the stop
// callback it was given.
TEST(PluginPreviewSession, TheActionHandlesEveryPreviewEventAndPostsTheStopForEsc) {
    PreviewRig rig;
    int stops = 0;
    PluginPreviewAction action(rig.session, [&] { ++stops; });
    const auto preview = [](input::PluginPreviewAction kind, input::ScreenPoint point) {
        return input::InputEvent{{}, input::PluginPreviewEvent{kind, point}};
    };
    // Moves while no preview runs are still taken.
    EXPECT_EQ(action.OnEvent(preview(input::PluginPreviewAction::PointerMoved, {1, 1})), input::HandleResult::Handled);
    EXPECT_EQ(action.OnEvent(input::InputEvent{{}, input::CaptureMoveEvent{{1, 1}}}), input::HandleResult::NotHandled);
    ASSERT_TRUE(rig.session.Start("p", kTrail, PreviewRig::Samples(), {0, 0}, 1));
    rig.log.Take();
    EXPECT_EQ(action.OnEvent(preview(input::PluginPreviewAction::PointerMoved, {2, 2})), input::HandleResult::Handled);
    EXPECT_EQ(action.OnEvent(preview(input::PluginPreviewAction::RightButtonPressed, {3, 3})), input::HandleResult::Handled);
    EXPECT_EQ(Kinds(rig.log.Take()),
              (std::vector<Kind>{Kind::TrailPoint, Kind::TrailEnd, Kind::TrailBegin, Kind::TrailWidth, Kind::TrailStyle}));
    // The callback here just counts, so the session is still active afterwards. An action that
    // stopped the session itself would fail the check below.
    EXPECT_EQ(action.OnEvent(preview(input::PluginPreviewAction::EscapePressed, {})), input::HandleResult::Handled);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(rig.session.IsActive());  // ended by the posted call, not on the worker
}

// The main thread starts and stops while the input worker sends moves and clicks (run under
// ThreadSanitizer to see the races it would have).
TEST(PluginPreviewSession, TheMainThreadAndTheInputWorkerAtOnce) {
    PreviewRig rig;
    PluginPreviewAction action(rig.session, [] {});
    std::atomic<bool> done{false};
    // Stands in for the input worker: every fifth event, starting with the first, is a right click
    // that restarts the stroke, the others are moves. It runs until the main thread sets done.
    std::thread worker([&] {
        for (int i = 0; !done.load(); ++i) {
            const auto kind = i % 5 == 0 ? input::PluginPreviewAction::RightButtonPressed : input::PluginPreviewAction::PointerMoved;
            action.OnEvent(input::InputEvent{{}, input::PluginPreviewEvent{kind, {i, i}}});
            (void)rig.session.NeedsInputHooks();
        }
    });
    // Mixes the transitions: every third round is a demo, the others preview "p" or "q" in turn by
    // parity, and every fourth round also stops. The rounds without a stop make a start replace a
    // running preview.
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) rig.session.StartStyleDemo("d", {});
        else ASSERT_TRUE(rig.session.Start(i % 2 ? "p" : "q", 7, PreviewRig::Samples(true), {i, i}, 1));
        (void)rig.session.PreviewedPluginId();
        if (i % 4 == 0) rig.session.Stop();
    }
    done.store(true);
    // The join comes before the last stop, so no restart from the worker can begin a stroke after
    // it. Round 299 starts "p" and does not stop it (299 % 4 is 3), so that last stop is what ends
    // the final stroke.
    worker.join();
    rig.session.Stop();
    // Every sample stroke that began was ended, whatever the interleaving.
    int begun = 0, ended = 0;
    for (const Sent& sent : rig.log.Take()) {
        begun += sent.Type() == Kind::TrailBegin;
        ended += sent.Type() == Kind::TrailEnd;
    }
    EXPECT_EQ(begun, ended);
}

}  // namespace
}  // namespace vn::app
