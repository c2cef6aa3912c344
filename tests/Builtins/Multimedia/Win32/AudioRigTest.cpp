// The Multimedia builtins on Wine's real audio, with the sound server of scripts/with-audio-rig.sh
// (a null sink whose monitor is recorded) and, in a child process, with no server at all. What Wine 8
// does here: the three default endpoints are "PulseAudio" at level 1.0; setting the level is not
// implemented; mute lives in the one interface object that set it; the session enumerator is not
// implemented, so no program has sessions.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Support/Eventually.h"
#include "Support/Win32/AudioRig.h"
#include "Support/Win32/SelfChildProcess.h"

namespace vn::scripting::testing {
namespace {

using namespace std::chrono_literals;
using vn::testing::AudioRig;
using vn::testing::ReadAudioRig;
using vn::testing::RecordingSize;
using vn::testing::SecondsOfTone;

Value Call(BuiltinHandler handler, std::vector<Value> args) {
    const CallOutcome outcome = CallBuiltin(handler, std::move(args));
    EXPECT_TRUE(outcome.value) << outcome.error;
    return outcome.value.value_or(Value::Bool(false));
}

Value Path(const std::wstring& path) { return Value::Text(base::AsUtf16(path)); }

// Runs the work on a thread of its own, as a run thread is.
void OnNewThread(const std::function<void()>& work) {
    std::thread thread(work);
    thread.join();
}

// Each endpoint builtin once; what Wine answers with the rig's server.
void ExpectServerFacts() {
    for (const std::int64_t endpoint : {0, 1, 2}) {
        SCOPED_TRACE(endpoint);
        EXPECT_EQ(Call(Bi_MultimediaGetDefaultDeviceName, {I(endpoint)}), T(u"PulseAudio"));
    }
    EXPECT_EQ(Call(Bi_MultimediaGetVolume, {I(0)}), R(1.0));
    EXPECT_EQ(Call(Bi_MultimediaSetVolume, {I(0), R(0.5)}), B(false));  // E_NOTIMPL in Wine 8
    EXPECT_EQ(Call(Bi_MultimediaChangeVolume, {I(0), R(-0.1)}), B(false));
    EXPECT_EQ(Call(Bi_MultimediaSetMute, {I(0), B(true)}), B(true));
    EXPECT_EQ(Call(Bi_MultimediaToggleMute, {I(0)}), B(true));
    // A fresh interface object, as each call makes, reads false again.
    EXPECT_EQ(Call(Bi_MultimediaIsMuted, {I(0)}), B(false));
    // No session enumerator: no program has sessions, this one included.
    EXPECT_EQ(Call(Bi_MultimediaGetAppVolume, {T(u"vn_tests_builtins")}), R(-1.0));
    EXPECT_EQ(Call(Bi_MultimediaIsAppMuted, {T(u"vn_tests_builtins")}), B(false));
    EXPECT_EQ(Call(Bi_MultimediaSetAppMute, {T(u"vn_tests_builtins"), B(true)}), B(false));
}

TEST(AudioRigWin32, TheServersEndpointsReadAsWineReportsThem) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    OnNewThread(ExpectServerFacts);
}

TEST(AudioRigWin32, EveryBuiltinLeavesComAsItFoundIt) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
    } calls[] = {
        {"GetVolume", Bi_MultimediaGetVolume, {I(0)}},
        {"SetVolume", Bi_MultimediaSetVolume, {I(0), R(1.0)}},
        {"IsMuted", Bi_MultimediaIsMuted, {I(1)}},
        {"SetMute", Bi_MultimediaSetMute, {I(0), B(false)}},
        {"ToggleMute", Bi_MultimediaToggleMute, {I(2)}},
        {"ChangeVolume", Bi_MultimediaChangeVolume, {I(0), R(0.0)}},
        {"GetDefaultDeviceName", Bi_MultimediaGetDefaultDeviceName, {I(0)}},
        {"GetAppVolume", Bi_MultimediaGetAppVolume, {T(u"vn_tests_builtins")}},
        {"ToggleAppMute", Bi_MultimediaToggleAppMute, {T(u"vn_tests_builtins")}},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        // A thread without COM: the builtin's initialisation was undone, so a new one is the first.
        OnNewThread([&] {
            CallBuiltin(call.handler, call.args);
            const HRESULT again = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            EXPECT_EQ(again, S_OK);
            if (SUCCEEDED(again)) ::CoUninitialize();
        });
        // A thread already in the multithreaded apartment stays there, and the calls work in it.
        OnNewThread([&] {
            ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            CallBuiltin(call.handler, call.args);
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            EXPECT_EQ(::CoGetApartmentType(&type, &qualifier), S_OK);
            EXPECT_EQ(type, APTTYPE_MTA);
            EXPECT_EQ(Call(Bi_MultimediaGetDefaultDeviceName, {I(0)}), T(u"PulseAudio"));
            ::CoUninitialize();
        });
    }
}

// Wine's audio driver reads PULSE_SERVER from the Unix environment the process started with (a value
// set in the Windows environment of a child does not reach it): ctest runs this case on its own with a
// socket that does not exist (vn_tests_builtins_no_sound_server).
TEST(AudioNoServerWin32, ThereAreNoEndpoints) {
    if (vn::testing::EnvironmentText(L"VN_AUDIO_NO_SERVER").empty()) GTEST_SKIP() << "runs from ctest without a sound server";
    OnNewThread([] {
        for (const std::int64_t endpoint : {0, 1, 2}) {
            SCOPED_TRACE(endpoint);
            EXPECT_EQ(Call(Bi_MultimediaGetDefaultDeviceName, {I(endpoint)}), T(u""));
            EXPECT_EQ(Call(Bi_MultimediaGetVolume, {I(endpoint)}), R(0.0));
            EXPECT_EQ(Call(Bi_MultimediaIsMuted, {I(endpoint)}), B(false));
            EXPECT_EQ(Call(Bi_MultimediaSetMute, {I(endpoint), B(true)}), B(false));
            EXPECT_EQ(Call(Bi_MultimediaToggleMute, {I(endpoint)}), B(false));
        }
    });
    // A beep is still accepted (Wine answers before it plays).
    EXPECT_EQ(Call(Bi_UIPlaySystemSound, {I(2)}), B(true));
    EXPECT_EQ(Call(Bi_MultimediaStopSound, {}), B(true));
}

TEST(AudioRigWin32, AWavAndAnMp3AreHeardAndStopSoundCutsBoth) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    // Files that are not WAVs are refused before the system sees them.
    EXPECT_EQ(Call(Bi_MultimediaPlayWavFile, {Path(rig.File(L"tone1000.mp3"))}), B(false));
    EXPECT_EQ(Call(Bi_MultimediaPlayWavFile, {Path(rig.files)}), B(false));
    EXPECT_EQ(Call(Bi_MultimediaPlayMp3File, {Path(rig.File(L"missing.mp3"))}), B(false));

    std::uint64_t mark = RecordingSize(rig);
    ASSERT_EQ(Call(Bi_MultimediaPlayWavFile, {Path(rig.File(L"tone440.wav"))}), B(true));
    std::this_thread::sleep_for(3500ms);
    EXPECT_GE(SecondsOfTone(rig, mark, 440), 1.0);

    mark = RecordingSize(rig);
    ASSERT_EQ(Call(Bi_MultimediaPlayMp3File, {Path(rig.File(L"tone1000.mp3"))}), B(true));
    std::this_thread::sleep_for(3500ms);
    EXPECT_GE(SecondsOfTone(rig, mark, 1000), 1.0);

    for (const wchar_t* file : {L"tone440.wav", L"tone1000.mp3"}) {
        const bool wav = file[5] == L'.';
        SCOPED_TRACE(wav ? "WAV" : "MP3");
        ASSERT_EQ(Call(wav ? Bi_MultimediaPlayWavFile : Bi_MultimediaPlayMp3File, {Path(rig.File(file))}), B(true));
        std::this_thread::sleep_for(2000ms);
        EXPECT_EQ(Call(Bi_MultimediaStopSound, {}), B(true));
        mark = RecordingSize(rig);
        std::this_thread::sleep_for(1200ms);
        // Past what was already on its way to the sink, nothing more of the tone.
        EXPECT_LE(SecondsOfTone(rig, mark, wav ? 440 : 1000, 0.4), 0.1);
    }
}

TEST(AudioRigWin32, ASecondMp3ReplacesTheFirst) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    ASSERT_EQ(Call(Bi_MultimediaPlayMp3File, {Path(rig.File(L"tone1000.mp3"))}), B(true));
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(Call(Bi_MultimediaPlayMp3File, {Path(rig.File(L"tone660.mp3"))}), B(true));
    const std::uint64_t mark = RecordingSize(rig);
    std::this_thread::sleep_for(3000ms);
    EXPECT_GE(SecondsOfTone(rig, mark, 660), 1.0);
    EXPECT_LE(SecondsOfTone(rig, mark, 1000, 0.4), 0.1);
    EXPECT_EQ(Call(Bi_MultimediaStopSound, {}), B(true));
}

TEST(AudioRigWin32, AProcessThatEndsWhilePlayingEndsTheSoundWithinTwoSeconds) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring marker = std::wstring(temp) + L"vn-audio-rig-playing-" + std::to_wstring(::GetCurrentProcessId());
    ::DeleteFileW(marker.c_str());
    base::UniqueHandle child(vn::testing::StartSelfAsChild(
        L"AudioRigChildWin32.PlaysAndEnds", {{L"VN_AUDIO_RIG_CHILD", L"1"}, {L"VN_AUDIO_RIG_MARKER", marker}}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(vn::testing::Eventually([&] { return ::GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                        30s, 5ms));
    const auto playing = std::chrono::steady_clock::now();
    ASSERT_EQ(::WaitForSingleObject(child.Get(), 30'000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - playing, 2500ms);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(child.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    ::DeleteFileW(marker.c_str());
    const std::uint64_t mark = RecordingSize(rig);
    std::this_thread::sleep_for(1500ms);
    EXPECT_LE(SecondsOfTone(rig, mark, 1000, 0.4), 0.1);
}

TEST(AudioRigChildWin32, PlaysAndEnds) {
    if (vn::testing::EnvironmentText(L"VN_AUDIO_RIG_CHILD").empty()) GTEST_SKIP() << "runs as a child of AudioRigWin32";
    const AudioRig rig = ReadAudioRig();
    ASSERT_EQ(Call(Bi_MultimediaPlayMp3File, {Path(rig.File(L"tone1000.mp3"))}), B(true));
    const std::wstring marker = vn::testing::EnvironmentText(L"VN_AUDIO_RIG_MARKER");
    base::UniqueFile file(::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(file);
    // The test ends here while the sound plays; the process's exit stops the worker.
}

}  // namespace
}  // namespace vn::scripting::testing
