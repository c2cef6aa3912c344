// Finding a program's audio sessions over a fake audio layer: which sessions count, how names are
// compared, what a failing step leaves, and the answers the application builtins draw from them.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins/Multimedia/AudioSessions.h"
#include "Builtins/Multimedia/FakeAudioSystem.h"

namespace vn::scripting::testing {
namespace {

// Two sessions of chrome.exe (one in a folder with other casing, one under a Unix-style path) among
// sessions that never count.
std::vector<FakeSession> MixedSessions() {
    // Tests refer to these entries by index: 4 and 5 are the two that match chrome.exe, so
    // reordering the list breaks them. Entries 0 to 3 have one disqualifying trait apiece, and
    // entry 6 differs only in its file name.
    std::vector<FakeSession> sessions(7);
    sessions[0] = {.path = u"C:\\Windows\\chrome.exe", .processId = 10, .systemSounds = kHrOk, .volume = 0.9f};
    sessions[1] = {.path = u"C:\\Other\\chrome.exe", .processId = 11, .state = AudioSessionActivity::Expired, .volume = 0.8f};
    // The fake would return this matching path for process id 0, so the entry shows that the id
    // alone rules a session out.
    sessions[2] = {.path = u"C:\\Apps\\chrome.exe", .processId = 0, .volume = 0.7f};
    sessions[3] = {.path = u"", .processId = 13, .volume = 0.6f};
    sessions[4] = {.path = u"C:\\Apps\\Chrome.EXE", .processId = 14, .volume = 0.3f};
    // Inactive still counts, unlike Expired. Being muted while entry 4 is not gives the mixed
    // state that the mute and toggle tests need.
    sessions[5] = {.path = u"/opt/chrome.exe", .processId = 15, .state = AudioSessionActivity::Inactive, .volume = 0.4f, .muted = true};
    sessions[6] = {.path = u"C:\\Apps\\chrome.exe.bak", .processId = 16, .volume = 0.5f};
    return sessions;
}

TEST(AudioSessions, OnlyTheProgramsLiveSessionsAreFoundWhateverTheirCaseOrFolder) {
    FakeAudioSystem audio;
    audio.sessions = MixedSessions();
    {
        // The set lives only in this block, so the counters read after it show what its
        // destruction released.
        const AudioSessionSet set = FindAudioSessionsOfExecutable(audio, u"CHROME.exe");
        EXPECT_EQ(set.Sessions().size(), 2u);
        const std::vector<AudioSessionState> states = ReadSessionStates(set);
        ASSERT_EQ(states.size(), 2u);
        EXPECT_EQ(states[0].volume, 0.3f);
        EXPECT_EQ(states[1].volume, 0.4f);
        EXPECT_TRUE(states[1].muted);
        // 0.4f widened to double is about 0.400000006, not 0.4, so the expected value must take
        // the same widening.
        EXPECT_EQ(HighestSessionVolume(states), static_cast<double>(0.4f));
        EXPECT_FALSE(AllSessionsMuted(states));
        ASSERT_EQ(audio.endpointsAsked.size(), 1u);
        EXPECT_EQ(audio.endpointsAsked[0].first, AudioFlow::Render);
        EXPECT_EQ(audio.endpointsAsked[0].second, AudioRole::Multimedia);
        EXPECT_EQ(audio.apartmentsOpen, 1) << "the set holds its COM initialisation";
    }
    EXPECT_EQ(audio.apartmentsOpen, 0);
    EXPECT_EQ(audio.interfacesOpen, 0);
    // This counter rises if COM is left while an interface is still alive, so it checks the order
    // of the set's teardown and not just its completeness.
    EXPECT_EQ(audio.apartmentsLeftWithInterfacesOpen, 0);
    // The search wants the bare file name with its extension: a missing .exe or a leading folder
    // finds nothing, although the builtins accept both. The empty name must not match entry 3,
    // whose path is empty.
    for (const std::u16string_view name : {u"chrome", u"chrome.exe.bak2", u"", u".exe", u"Apps\\chrome.exe"}) {
        EXPECT_TRUE(FindAudioSessionsOfExecutable(audio, name).Empty());
    }
    EXPECT_EQ(FindAudioSessionsOfExecutable(audio, u"chrome.exe.bak").Sessions().size(), 1u);
}

TEST(AudioSessions, AFailingStepKeepsWhatWasFoundSoFar) {
    // These steps all come before the first session is read, so a failure at one of them leaves
    // nothing found.
    for (const AudioStep step : {AudioStep::CreateEnumerator, AudioStep::DefaultEndpoint, AudioStep::ActivateSessions,
                                 AudioStep::SessionEnumerator, AudioStep::SessionCount}) {
        SCOPED_TRACE(static_cast<int>(step));
        FakeAudioSystem audio;
        audio.sessions = MixedSessions();
        audio.results[step] = kHrNotImplemented;  // Wine: GetSessionEnumerator is E_NOTIMPL
        const AudioSessionSet set = FindAudioSessionsOfExecutable(audio, u"chrome.exe");
        EXPECT_TRUE(set.Empty());
        // An empty list of states gives -1.0, which keeps "no session" apart from a session whose
        // volume is 0.0.
        EXPECT_EQ(HighestSessionVolume(ReadSessionStates(set)), -1.0);
    }
    // A session whose own steps fail is passed over; the next one is still found.
    const struct {
        const char* name;
        void (*spoil)(FakeSession&);
    } spoilers[] = {
        {"GetSession", [](FakeSession& s) { s.getSession = kHrFail; }},
        {"GetState", [](FakeSession& s) { s.getState = kHrFail; }},
        {"GetProcessId", [](FakeSession& s) { s.getProcessId = kHrFail; }},
        {"QueryVolume", [](FakeSession& s) { s.queryVolume = kHrFail; }},
    };
    for (const auto& spoiler : spoilers) {
        SCOPED_TRACE(spoiler.name);
        FakeAudioSystem audio;
        audio.sessions = MixedSessions();
        // Entry 4 comes before entry 5, so one session found means that the search went on past
        // the spoiled entry.
        spoiler.spoil(audio.sessions[4]);
        EXPECT_EQ(FindAudioSessionsOfExecutable(audio, u"chrome.exe").Sessions().size(), 1u);
    }
    // A process id read with a success code other than S_OK still counts.
    FakeAudioSystem audio;
    audio.sessions = MixedSessions();
    // The top bit of this HRESULT is clear, which makes it a success. A comparison with S_OK alone
    // would drop entry 4 and leave one session instead of two.
    audio.sessions[4].getProcessId = 0x0889000B;  // AUDCLNT_S_NO_SINGLE_PROCESS
    EXPECT_EQ(FindAudioSessionsOfExecutable(audio, u"chrome.exe").Sessions().size(), 2u);
}

TEST(AudioSessions, SettingGoesOnAfterAFailureButAnswersFalse) {
    FakeAudioSystem audio;
    audio.sessions = MixedSessions();
    audio.sessions[4].setVolume = kHrFail;
    audio.sessions[4].setMute = kHrFail;
    const AudioSessionSet set = FindAudioSessionsOfExecutable(audio, u"chrome.exe");
    EXPECT_FALSE(SetEverySessionVolume(set, 0.75f));
    // Entry 4 is first in the set and refuses, so 0.75 here proves that the loop did not stop at
    // the failure.
    EXPECT_EQ(audio.sessions[5].volume, 0.75f);
    EXPECT_FALSE(SetEverySessionMute(set, false));
    EXPECT_FALSE(audio.sessions[5].muted);
    // The set found earlier is used again: its fake volume objects refer to the entries of
    // audio.sessions, so results changed here reach it without a new search.
    audio.sessions[4].setVolume = kHrOk;
    // S_FALSE is a success code, so it must not turn the answer to false.
    audio.sessions[4].setMute = kHrFalse;
    EXPECT_TRUE(SetEverySessionVolume(set, 0.5f));
    EXPECT_TRUE(SetEverySessionMute(set, true));
    const AudioSessionSet none = FindAudioSessionsOfExecutable(audio, u"player.exe");
    EXPECT_FALSE(SetEverySessionVolume(none, 0.5f));
    EXPECT_FALSE(SetEverySessionMute(none, true));
    EXPECT_FALSE(ToggleEverySessionMute(none));
    // An empty list is not "all muted", although a plain check over no elements would come out
    // true.
    EXPECT_FALSE(AllSessionsMuted(ReadSessionStates(none)));
}

TEST(AudioSessions, AMixedToggleMutesBothThenUnmutesBoth) {
    FakeAudioSystem audio;
    audio.sessions = MixedSessions();
    const AudioSessionSet set = FindAudioSessionsOfExecutable(audio, u"chrome.exe");
    // The two must differ at the start, or the first toggle could not tell muting both from
    // flipping each.
    ASSERT_NE(audio.sessions[4].muted, audio.sessions[5].muted);
    EXPECT_TRUE(ToggleEverySessionMute(set));
    EXPECT_TRUE(audio.sessions[4].muted && audio.sessions[5].muted);
    EXPECT_TRUE(AllSessionsMuted(ReadSessionStates(set)));
    EXPECT_TRUE(ToggleEverySessionMute(set));
    EXPECT_FALSE(audio.sessions[4].muted || audio.sessions[5].muted);
    // A session whose state cannot be read is still set, but the toggle answers false.
    audio.sessions[5].getMute = kHrFail;
    // Both sessions are unmuted here. Entry 4 can be read and is enough to choose muting, and
    // entry 5 is muted along with it although its own state is unknown.
    EXPECT_FALSE(ToggleEverySessionMute(set));
    EXPECT_TRUE(audio.sessions[4].muted && audio.sessions[5].muted);
}

}  // namespace
}  // namespace vn::scripting::testing
