/*
 * Runs a PluginPresentationForwarder against a fake supervisor and compares the exact messages the
 * plugin receives. ForwarderRig connects a plugin granted the drawing bits, and its Taken helper
 * empties the fake peer's record, so each check sees only what was sent since the previous one.
 * The hint tests rest on the forwarder remembering the last shown texts, the trail test on it
 * keeping the stroke id from one call to the next. Two further cases use a plugin id the
 * supervisor does not know and a peer limited to protocol version 1.
 */
#include "Plugins/Presentation/PluginPresentationForwarder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Plugins/Presentation/PresentationMessages.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"

namespace vn::app {
namespace {

using plugin_fakes::K;
using plugin_fakes::Message;
using presentation::PresentationMessageType;

constexpr std::uint32_t kDrawingBits = 0x1 | 0x2 | 0x4 | 0x80;  // trail, hints, display messages, styles

// Offsets count from the first payload byte, so the header size is added here and not by the
// callers.
std::uint32_t U32At(const Message& message, std::size_t payloadOffset) {
    return ReadU32(message, kMessageHeaderSize + payloadOffset);
}

// A connected plugin "p" granted every drawing bit, and its forwarder.
struct ForwarderRig {
    // Both members below are already built when this body runs, so the forwarder exists before
    // plugin "p" is added. It therefore has to find the plugin by its id when it sends, not when
    // it is constructed.
    ForwarderRig() {
        rig.Add("p", kDrawingBits);
        rig.Start();
        EXPECT_TRUE(rig.Managed("p")->connected.load());
        Taken();  // what start-up sent it
    }
    // What the plugin was sent since the last call.
    std::vector<Message> Taken() {
        // The copy has to be made before the clear, which empties the peer's own record; without
        // the clear, the next call would return these messages again.
        std::vector<Message> all = rig.Peer("p").AllReceived();
        rig.Peer("p").received.clear();
        return all;
    }
    std::vector<std::uint8_t> TakenKinds() {
        std::vector<std::uint8_t> kinds;
        for (const Message& message : Taken()) kinds.push_back(message[2]);
        return kinds;
    }
    // Heading, action name, anchor and the last argument are fixed, so two calls can differ only
    // in id, visibility and detail. That lets a row change one thing at a time.
    void Show(std::int32_t id, bool visible, std::u16string_view detail = u"then up") {
        forwarder.ShowHint(id, visible, u"Browser", u"Back", detail, {640, 480}, nullptr, 12);
    }

    // The forwarder is initialised from rig.supervisor, so the rig must stay declared first; it is
    // then also destroyed last.
    plugin_fakes::FakeSupervisorRig rig;
    PluginPresentationForwarder forwarder{rig.supervisor, "p"};
};

constexpr std::uint8_t kShow = K(PresentationMessageType::HintShow);
constexpr std::uint8_t kMove = K(PresentationMessageType::HintMove);
constexpr std::uint8_t kHide = K(PresentationMessageType::HintHide);

// A hint refreshed with the texts the plugin shows goes as a move; anything else is shown in full.
TEST(PluginPresentationForwarder, AHintMovesOnlyWhileItsShownTextsStayTheSame) {
    using Step = std::function<void(ForwarderRig&)>;
    // The kinds list the whole traffic of a row, one entry per step. A hide is sent even for a
    // stroke that is not the shown one, but only a hide for the shown id makes the next refresh a
    // full show.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::uint8_t> kinds;
    } kRows[] = {
        {"same id and texts", {[](auto& r) { r.Show(1, true); }, [](auto& r) { r.Show(1, true); }}, {kShow, kMove}},
        {"one detail unit changed",
         {[](auto& r) { r.Show(1, true); }, [](auto& r) { r.Show(1, true, u"then uP"); }, [](auto& r) { r.Show(1, true, u"then uP"); }},
         {kShow, kShow, kMove}},
        {"another stroke", {[](auto& r) { r.Show(1, true); }, [](auto& r) { r.Show(2, true); }}, {kShow, kShow}},
        {"shown hidden, then visible",
         {[](auto& r) { r.Show(1, false); }, [](auto& r) { r.Show(1, true); }, [](auto& r) { r.Show(1, true); }},
         {kShow, kShow, kMove}},
        {"hidden in between",
         {[](auto& r) { r.Show(1, true); }, [](auto& r) { r.forwarder.HideHint(1); }, [](auto& r) { r.Show(1, true); }},
         {kShow, kHide, kShow}},
        {"another stroke's hide keeps the record",
         {[](auto& r) { r.Show(1, true); }, [](auto& r) { r.forwarder.HideHint(2); }, [](auto& r) { r.Show(1, true); }},
         {kShow, kHide, kMove}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new rig per row keeps the remembered hint of one row from turning the first show of
        // the next into a move.
        ForwarderRig r;
        for (const Step& step : row.steps) step(r);
        EXPECT_EQ(r.TakenKinds(), row.kinds);
    }
}

TEST(PluginPresentationForwarder, AHintShownHiddenCarriesNoTextsAndAMoveCarriesTheAnchor) {
    ForwarderRig f;
    f.Show(7, false);
    f.Show(7, true);
    // The texts are those of the previous call, so this goes as a move. -40000 and 70000 do not
    // fit in 16 bits, which shows that the anchor and the last argument are carried at full width.
    f.forwarder.ShowHint(7, true, u"Browser", u"Back", u"then up", {-40000, 90}, nullptr, 70000);
    const std::vector<Message> sent = f.Taken();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], BuildHintShowMessage(7, false, 640, 480, u"", u"", u"", 12));
    EXPECT_EQ(sent[1], BuildHintShowMessage(7, true, 640, 480, u"Browser", u"Back", u"then up", 12));
    EXPECT_EQ(sent[2], BuildHintMoveMessage(7, -40000, 90, 70000));
}

TEST(PluginPresentationForwarder, ATrailBeginsWithItsWidthAndStyleAndEndsUnderTheSameStroke) {
    ForwarderRig f;
    // Stroke -2 travels as its unsigned bit pattern, 0xFFFFFFFE, and button 5 goes out as 1. Width
    // and style follow the begin as separate messages, so the order in the expected list matters.
    f.forwarder.BeginTrail(-2, 5, {10, 20}, 0xFF00FF00, 4, 3);
    EXPECT_EQ(f.Taken(), (std::vector<Message>{BuildTrailBeginMessage(0xFFFFFFFE, 1, 10, 20, 0xFF00FF00),
                                               BuildTrailWidthMessage(0xFFFFFFFE, 4), BuildTrailStyleMessage(0xFFFFFFFE, 3)}));

    f.forwarder.AddSegment({10, 20}, {15, -25});
    std::vector<Message> sent = f.Taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], K(PresentationMessageType::TrailPoint));
    EXPECT_EQ(U32At(sent[0], 0), 0xFFFFFFFEu);
    EXPECT_EQ(ReadU16(sent[0], kMessageHeaderSize + 4), 15);  // the segment's end, not its start
    EXPECT_EQ(ReadU16(sent[0], kMessageHeaderSize + 6), static_cast<std::uint16_t>(-25));
    // The value depends on the real clock, so only an upper bound can be checked.
    EXPECT_LT(U32At(sent[0], 8), 60'000u);  // milliseconds since the trail began

    // Clearing sends nothing, and the stroke id survives it: the ends below still go out under
    // 0xFFFFFFFE, with the flag as 1 or 0.
    f.forwarder.ClearTrail();
    EXPECT_TRUE(f.Taken().empty());
    f.forwarder.EndTrail(true);
    f.forwarder.EndTrail(false);
    EXPECT_EQ(f.Taken(), (std::vector<Message>{BuildTrailEndMessage(0xFFFFFFFE, 1), BuildTrailEndMessage(0xFFFFFFFE, 0)}));
}

TEST(PluginPresentationForwarder, MessagesTravelUnderTheirIdsAndAnIdIsGivenWithoutAPlugin) {
    ForwarderRig f;
    DisplayMessageOptions options;
    options.title = u"Saved";
    const std::int32_t id = f.forwarder.ShowMessage(options);
    f.forwarder.UpdateMessage(id, options);
    f.forwarder.CloseMessage(id);
    const auto sentId = static_cast<std::uint32_t>(id);
    EXPECT_EQ(f.Taken(), (std::vector<Message>{BuildMessageShowMessage(sentId, options), BuildMessageUpdateMessage(sentId, options),
                                               BuildMessageCloseMessage(sentId)}));

    // No such plugin was added, yet callers still need distinct ids. The first one is above the id
    // given by the other forwarder, so the numbering is not restarted for each forwarder.
    PluginPresentationForwarder absent(f.rig.supervisor, "nobody");
    const std::int32_t first = absent.ShowMessage(options);
    const std::int32_t second = absent.ShowMessage(options);
    EXPECT_GT(first, id);
    EXPECT_GT(second, first);
}

// The fade is a version-2 message: a version-1 plugin is sent none, and keeps the hint until hidden.
TEST(PluginPresentationForwarder, AFadeReachesOnlyAVersion2Plugin) {
    plugin_fakes::FakeSupervisorRig rig;
    rig.Add("v2", kDrawingBits);
    // The limit has to be set before Start, because the version is agreed during the handshake.
    rig.Add("v1", kDrawingBits).highestVersion = 1;
    rig.Start();
    for (const char* id : {"v2", "v1"}) {
        ASSERT_TRUE(rig.Managed(id)->connected.load()) << id;
        rig.Peer(id).AllReceived();
        // Drops the start-up messages, so that the fade is the only thing either peer can have
        // left to show.
        rig.Peer(id).received.clear();
        PluginPresentationForwarder(rig.supervisor, id).FadeOutHint(3, 800, 200);
    }
    const Message fade = BuildHintFadeOutMessage(3, 800, 200);
    EXPECT_EQ(rig.Peer("v2").AllReceived(), std::vector<Message>{fade});
    EXPECT_TRUE(rig.Peer("v1").AllReceived().empty());
}

}  // namespace
}  // namespace vn::app
