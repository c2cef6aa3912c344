// The requests about the running program over a recording host: its gesture profiles, its macro
// recorder and where its files are, each with the answer for a main thread that does not answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigWindow/WireBytes.h"
#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/ShellRequests.h"
#include "ConfigWindow/FakeChannelHosts.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wire::Text;
using wire::Concat;


using Handler = void (*)(IConfigChannelHost&, std::span<const std::uint8_t>, Reply&, std::uint16_t&);

// The reply's bytes, or none when there was no reply.
std::optional<Bytes> Ask(Handler handler, FakeConfigChannelHost& host, Bytes payload = {}) {
    Bytes reply;
    // A handler answers by setting the type, so a zero left here means it refused the request.
    std::uint16_t type = 0;
    handler(host, payload, reply, type);
    if (type == 0) return std::nullopt;
    return reply;
}

TEST(ShellRequests, TheProfilesAreListedAndSwitchedOnTheMainThread) {
    FakeConfigChannelHost host;
    host.Profiles({"work", "home"});
    // The reply opens with one text, then a two-byte count with its low byte first, then that many
    // ids: {2, 0} stands before "work" and "home".
    EXPECT_EQ(Ask(HandleListGestureProfiles, host), Concat({Text(u"work"), {2, 0}, Text(u"work"), Text(u"home")}));
    EXPECT_FALSE(Ask(HandleListGestureProfiles, host, {0})) << "a payload";

    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"home")), Bytes{0});
    // A name the host cannot switch to is still passed on and answered 1. The 129-character name
    // and the stray byte after "home" get no reply and do not reach the host, nor does "work" once
    // the main thread is silent, as the list of switched names confirms.
    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"gone")), Bytes{1});
    EXPECT_FALSE(Ask(HandleSwitchGestureProfile, host, Text(std::u16string(129, u'x'))));
    EXPECT_FALSE(Ask(HandleSwitchGestureProfile, host, Concat({Text(u"home"), {0}})));
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"work")), Bytes{2});
    EXPECT_EQ(host.switched, (std::vector<std::string>{"home", "gone"}));
}

TEST(ShellRequests, AListOfProfilesTooLongForOneReplySendsThoseThatFitWithTheirCount) {
    FakeConfigChannelHost host;
    // Each id takes 2 length bytes and 256 bytes of UTF-16, so 200 of them would need 51600 bytes.
    const std::string id(128, 'p');
    for (int i = 0; i < 200; ++i) host.Profiles({id.c_str()});
    const std::optional<Bytes> reply = Ask(HandleListGestureProfiles, host);
    ASSERT_TRUE(reply);
    EXPECT_LE(reply->size(), kMaxPayloadSize);
    // The text in front has four characters here, 2 + 8 bytes, which puts the count at offsets 10
    // and 11.
    const std::size_t header = 2 + 2 * 4;
    const std::size_t count = (*reply)[header] | ((*reply)[header + 1] << 8);
    EXPECT_EQ(reply->size(), header + 2 + count * (2 + 256));
    // The division rounds down, so one more id would pass the limit; the size above shows that no
    // part of an id is sent.
    EXPECT_EQ(count, (kMaxPayloadSize - header - 2) / 258);
}

TEST(ShellRequests, TheRecorderStartsStopsAndTellsItsStatus) {
    FakeConfigChannelHost host;
    EXPECT_EQ(Ask(HandleStartMacroRecording, host), Bytes{0});
    host.recording.recording = true;
    // One more than 32 bits can hold: the status shows 0xFFFFFFFF instead of wrapping round to
    // zero.
    host.recording.elapsedMs = 0x1'0000'0000;
    EXPECT_EQ(Ask(HandleStartMacroRecording, host), Bytes{1});
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(Ask(HandleMacroRecordingStatus, host), (Bytes{2, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    host.recording.scriptOwned = true;
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), (Bytes{4, 0, 0})) << "a script's recording is left running";
    host.recording.scriptOwned = false;
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), Concat({{0}, Text(u"Recording 1.steps.toml")}));
    // A failed save answers 5 but still names the file. A silent main thread gives 5 too, with an
    // empty text.
    host.saveResult = 9;
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), Concat({{5}, Text(u"Recording 1.steps.toml")}));

    host.recording = {true, false, true, 5};
    EXPECT_EQ(Ask(HandleMacroRecordingStatus, host), (Bytes{1, 1, 0, 0, 0, 0})) << "a pending start of a script";
    host.mainThreadAnswers = false;
    EXPECT_FALSE(Ask(HandleMacroRecordingStatus, host));
    EXPECT_EQ(Ask(HandleStartMacroRecording, host), Bytes{2});
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), (Bytes{5, 0, 0}));
}

TEST(ShellRequests, AReloadTellsWhatTheNewSettingsHold) {
    FakeConfigChannelHost host;
    host.settings->application_groups.resize(4);
    // Four groups of four bytes: the result, then counts, among them the 4 application groups set
    // above. Without a reload the counts are zero but the length stays 16.
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {7}), (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
    host.reloads = false;
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {0}), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {0}), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Ask(HandleReloadConfiguration, host, {}));
    EXPECT_FALSE(Ask(HandleReloadConfiguration, host, {0, 0}));
}

TEST(ShellRequests, TheFailedHotkeysThatFitTwoBytesAreListed) {
    FakeConfigChannelHost host;
    // Each pair is sent with its second value first, and one with either value above 0xFF is left
    // out, so 0xFF itself is the last that fits.
    host.failed = {{0x41, 0x3}, {0x100, 0x1}, {0x70, 0x100}, {0xFF, 0xFF}};
    EXPECT_EQ(Ask(HandleFailedHotkeys, host), (Bytes{2, 0, 0x3, 0x41, 0xFF, 0xFF}));
    // The list is cut at 4096 pairs, which makes 8194 bytes with the count.
    host.failed.assign(5000, {0x41, 0x1});
    const std::optional<Bytes> many = Ask(HandleFailedHotkeys, host);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 2u + 2 * 4096);
    EXPECT_FALSE(Ask(HandleFailedHotkeys, host, {0}));
}

TEST(ShellRequests, TheLocationTellsAProtectedOrRedirectedConfiguration) {
    FakeConfigChannelHost host;
    const Bytes paths = Concat({Text(u"D:\\Cfg\\config.toml"), Text(u"D:\\Rec")});
    EXPECT_EQ(Ask(HandleConfigurationLocation, host), Concat({{0}, paths}));
    host.protectedFile = true;
    host.samePath = false;
    // The two conditions share the leading byte, and both at once give 3; the paths follow
    // unchanged.
    EXPECT_EQ(Ask(HandleConfigurationLocation, host), Concat({{3}, paths}));
    EXPECT_FALSE(Ask(HandleConfigurationLocation, host, {1}));
}

}  // namespace
}  // namespace vn::app::control
