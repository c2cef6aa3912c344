// The application volume builtins over a fake audio layer: a program named as scripts name it, the
// answers for a program with and without sessions, and the mixed toggle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Builtins/Multimedia/FakeAudioSystem.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {
namespace {

// chrome.exe has two sessions, 0.3 unmuted and 0.4 muted; the system sounds and an expired session
// also carry its name and never count.
void AddChromeSessions(FakeAudioSystem& audio) {
    audio.sessions = {
        {.path = u"C:\\Apps\\Chrome.EXE", .processId = 14, .volume = 0.3f},
        {.path = u"/opt/chrome.exe", .processId = 15, .volume = 0.4f, .muted = true},
        {.path = u"C:\\Windows\\chrome.exe", .processId = 16, .systemSounds = kHrOk, .volume = 0.9f},
        {.path = u"C:\\Apps\\chrome.exe", .processId = 17, .state = AudioSessionActivity::Expired, .volume = 0.8f},
        {.path = u"C:\\Apps\\chrome.exe.bak", .processId = 18, .volume = 0.7f},
        {.path = u"", .processId = 19, .volume = 0.6f},
        {.path = u"C:\\Apps\\chrome.exe", .processId = 0, .volume = 0.5f},
    };
}

TEST(AppVolumeBuiltins, AProgramIsNamedByItsFileNameWithOrWithoutFolderAndExtension) {
    const struct {
        std::u16string name;
        double volume;
    } rows[] = {
        {u"chrome", 0.4f},          {u"CHROME.exe", 0.4f},   {u"C:/Apps/chrome", 0.4f}, {u"C:\\Other\\chrome", 0.4f},
        {u"C:\\Apps\\", -1.0},      {u"", -1.0},             {u"chrome.exe.bak", 0.7f}, {u"player", -1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        FakeAudioSystem audio;
        AddChromeSessions(audio);
        ScopedAudioSystemOverride use(audio);
        EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetAppVolume, {T(row.name)}).value, R(row.volume));
        EXPECT_EQ(audio.apartmentsOpen, 0);
        EXPECT_EQ(audio.interfacesOpen, 0);
    }
}

TEST(AppVolumeBuiltins, AProgramWithoutSessionsAnswersMinusOneAndFalse) {
    FakeAudioSystem audio;
    AddChromeSessions(audio);
    ScopedAudioSystemOverride use(audio);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetAppVolume, {T(u"player")}).value, R(-1.0));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsAppMuted, {T(u"player")}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetAppVolume, {T(u"player"), R(0.5)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetAppMute, {T(u"player"), B(true)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleAppMute, {T(u"player")}).value, B(false));
    // As under Wine, where the session enumerator is not implemented.
    audio.results[AudioStep::SessionEnumerator] = kHrNotImplemented;
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetAppVolume, {T(u"chrome")}).value, R(-1.0));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetAppMute, {T(u"chrome"), B(true)}).value, B(false));
    EXPECT_EQ(audio.apartmentsOpen, 0);
}

TEST(AppVolumeBuiltins, SettingAndTogglingReachEverySession) {
    FakeAudioSystem audio;
    AddChromeSessions(audio);
    ScopedAudioSystemOverride use(audio);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsAppMuted, {T(u"chrome")}).value, B(false));
    // Mixed: the toggle mutes both, then unmutes both.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleAppMute, {T(u"chrome")}).value, B(true));
    EXPECT_TRUE(audio.sessions[0].muted && audio.sessions[1].muted);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsAppMuted, {T(u"chrome")}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleAppMute, {T(u"chrome")}).value, B(true));
    EXPECT_FALSE(audio.sessions[0].muted || audio.sessions[1].muted);
    // The system sounds and the expired session are never touched.
    EXPECT_FALSE(audio.sessions[2].muted || audio.sessions[3].muted);
    const struct {
        double argument;
        float stored;
    } levels[] = {{1.5, 1.0f}, {-2.0, 0.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f}, {0.25, 0.25f}};
    for (const auto& level : levels) {
        EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetAppVolume, {T(u"chrome"), R(level.argument)}).value, B(true));
        EXPECT_EQ(audio.sessions[0].volume, level.stored);
        EXPECT_EQ(audio.sessions[1].volume, level.stored);
    }
    EXPECT_EQ(audio.sessions[2].volume, 0.9f);
    // A failing session is passed over: the other is still set, the answer is false.
    audio.sessions[0].setMute = kHrFail;
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetAppMute, {T(u"chrome"), B(true)}).value, B(false));
    EXPECT_TRUE(audio.sessions[1].muted);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaSetAppVolume, {T(u"chrome"), B(true)}).value);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaGetAppVolume, {I(1)}).value);
}

}  // namespace
}  // namespace vn::scripting::testing
