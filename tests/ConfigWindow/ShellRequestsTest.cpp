// The requests about the running program over a recording host: its gesture profiles, its macro
// recorder and where its files are, each with the answer for a main thread that does not answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/ShellRequests.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FakeHost final : public IConfigChannelHost {
public:
    bool mainThreadAnswers = true;
    std::shared_ptr<config::Settings> settings = std::make_shared<config::Settings>();
    std::string active = "work";
    std::vector<std::string> switched;
    MacroRecordingStatus recording;
    int starts = 0;
    std::uint8_t saveResult = 0;
    std::u16string savedPath = u"C:\\Rec\\Recording 1.steps.toml";
    bool protectedFile = false;
    bool samePath = true;

    bool InvokeOnMainThread(const std::function<void()>& call) override {
        if (!mainThreadAnswers) return false;
        call();
        return true;
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings; }
    std::string ActiveGestureProfile() override { return active; }
    bool SwitchGestureProfile(const std::string& id) override {
        switched.push_back(id);
        return id.empty() || id == "work" || id == "home";
    }
    MacroRecordingStatus MacroRecording() override { return recording; }
    void StartMacroRecording() override { ++starts; }
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override {
        path = savedPath;
        return saveResult;
    }
    bool reloads = true;
    std::vector<FailedHotkey> failed;
    bool ReloadConfiguration() override {
        config::GestureDefinition gesture;
        settings->gestures = {gesture, gesture};
        return reloads;
    }
    std::uint32_t RegisteredPluginCount() override { return 3; }
    std::vector<FailedHotkey> FailedHotkeys() override { return failed; }
    std::u16string EffectiveConfigPath() override { return u"D:\\Cfg\\config.toml"; }
    std::u16string LocalConfigPath() override { return u"C:\\App\\config.toml"; }
    bool IsProtectedFile(std::u16string_view) override { return protectedFile; }
    bool SameFileSystemPath(std::u16string_view, std::u16string_view) override { return samePath; }
    std::u16string RecordingsFolder() override { return u"D:\\Rec"; }

    void Profiles(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            config::GestureProfile profile;
            profile.id = id;
            settings->gesture_profiles.push_back(profile);
        }
    }
};

using Handler = void (*)(IConfigChannelHost&, std::span<const std::uint8_t>, Reply&, std::uint16_t&);

// The reply's bytes, or none when there was no reply.
std::optional<Bytes> Ask(Handler handler, FakeHost& host, Bytes payload = {}) {
    Bytes reply;
    std::uint16_t type = 0;
    handler(host, payload, reply, type);
    if (type == 0) return std::nullopt;
    return reply;
}

Bytes Text(std::u16string_view text) {
    Bytes bytes{static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8)};
    for (const char16_t unit : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ShellRequests, TheProfilesAreListedAndSwitchedOnTheMainThread) {
    FakeHost host;
    host.Profiles({"work", "home"});
    EXPECT_EQ(Ask(HandleListGestureProfiles, host), Concat({Text(u"work"), {2, 0}, Text(u"work"), Text(u"home")}));
    EXPECT_FALSE(Ask(HandleListGestureProfiles, host, {0})) << "a payload";

    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"home")), Bytes{0});
    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"gone")), Bytes{1});
    EXPECT_FALSE(Ask(HandleSwitchGestureProfile, host, Text(std::u16string(129, u'x'))));
    EXPECT_FALSE(Ask(HandleSwitchGestureProfile, host, Concat({Text(u"home"), {0}})));
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(HandleSwitchGestureProfile, host, Text(u"work")), Bytes{2});
    EXPECT_EQ(host.switched, (std::vector<std::string>{"home", "gone"}));
}

TEST(ShellRequests, AListOfProfilesTooLongForOneReplySendsThoseThatFitWithTheirCount) {
    FakeHost host;
    const std::string id(128, 'p');
    for (int i = 0; i < 200; ++i) host.Profiles({id.c_str()});
    const std::optional<Bytes> reply = Ask(HandleListGestureProfiles, host);
    ASSERT_TRUE(reply);
    EXPECT_LE(reply->size(), kMaxPayloadSize);
    const std::size_t header = 2 + 2 * 4;
    const std::size_t count = (*reply)[header] | ((*reply)[header + 1] << 8);
    EXPECT_EQ(reply->size(), header + 2 + count * (2 + 256));
    EXPECT_EQ(count, (kMaxPayloadSize - header - 2) / 258);
}

TEST(ShellRequests, TheRecorderStartsStopsAndTellsItsStatus) {
    FakeHost host;
    EXPECT_EQ(Ask(HandleStartMacroRecording, host), Bytes{0});
    host.recording.recording = true;
    host.recording.elapsedMs = 0x1'0000'0000;
    EXPECT_EQ(Ask(HandleStartMacroRecording, host), Bytes{1});
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(Ask(HandleMacroRecordingStatus, host), (Bytes{2, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    host.recording.scriptOwned = true;
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), (Bytes{4, 0, 0})) << "a script's recording is left running";
    host.recording.scriptOwned = false;
    EXPECT_EQ(Ask(HandleStopMacroRecording, host), Concat({{0}, Text(u"Recording 1.steps.toml")}));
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
    FakeHost host;
    host.settings->application_groups.resize(4);
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {7}), (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
    host.reloads = false;
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {0}), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(HandleReloadConfiguration, host, {0}), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Ask(HandleReloadConfiguration, host, {}));
    EXPECT_FALSE(Ask(HandleReloadConfiguration, host, {0, 0}));
}

TEST(ShellRequests, TheFailedHotkeysThatFitTwoBytesAreListed) {
    FakeHost host;
    host.failed = {{0x41, 0x3}, {0x100, 0x1}, {0x70, 0x100}, {0xFF, 0xFF}};
    EXPECT_EQ(Ask(HandleFailedHotkeys, host), (Bytes{2, 0, 0x3, 0x41, 0xFF, 0xFF}));
    host.failed.assign(5000, {0x41, 0x1});
    const std::optional<Bytes> many = Ask(HandleFailedHotkeys, host);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 2u + 2 * 4096);
    EXPECT_FALSE(Ask(HandleFailedHotkeys, host, {0}));
}

TEST(ShellRequests, TheLocationTellsAProtectedOrRedirectedConfiguration) {
    FakeHost host;
    const Bytes paths = Concat({Text(u"D:\\Cfg\\config.toml"), Text(u"D:\\Rec")});
    EXPECT_EQ(Ask(HandleConfigurationLocation, host), Concat({{0}, paths}));
    host.protectedFile = true;
    host.samePath = false;
    EXPECT_EQ(Ask(HandleConfigurationLocation, host), Concat({{3}, paths}));
    EXPECT_FALSE(Ask(HandleConfigurationLocation, host, {1}));
}

}  // namespace
}  // namespace vn::app::control
