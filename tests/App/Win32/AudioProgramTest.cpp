// Sound end to end: a Load body run by the real program reads the default playback endpoint, plays a
// WAV and then an MP3, and stops, with the sound server of scripts/with-audio-rig.sh, whose monitor
// recording must hold each tone. Run only through that script (ctest's vn_tests_app_audio).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/AudioRig.h"

namespace vn::testing {
namespace {

// A script string literal: backslashes and double quotes escaped.
std::string ScriptLiteral(const std::wstring& text) {
    std::string literal = "\"";
    for (const char c : base::Utf16ToUtf8(base::AsUtf16(text))) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

std::string PrintBool(const std::string& call, const std::string& label) {
    return "if (" + call + ") UtilityPrint(\"" + label + " true\"); else UtilityPrint(\"" + label + " false\");\n";
}

TEST(AudioProgram, ALoadScriptReadsThePlaybackEndpointAndPlaysAWavThenAnMp3) {
    const AudioRig rig = ReadAudioRig();
    VN_REQUIRE_AUDIO_RIG(rig);
    const std::string body =
        "UtilityPrint(MultimediaGetDefaultDeviceName(AudioEndpoint.Playback));\n"
        "UtilityPrint(StringFromNumber(MultimediaGetVolume(AudioEndpoint.Playback), 1, true));\n" +
        PrintBool("MultimediaSetVolume(AudioEndpoint.Playback, 0.5)", "set volume") +
        PrintBool("MultimediaSetMute(AudioEndpoint.Playback, true)", "set mute") +
        PrintBool("MultimediaToggleMute(AudioEndpoint.Playback)", "toggle mute") +
        "UtilityPrint(StringFromNumber(MultimediaGetAppVolume(\"Vantrel\"), 1, true));\n" +
        PrintBool("MultimediaPlayWavFile(" + ScriptLiteral(rig.File(L"tone440.wav")) + ")", "wav") +
        "UtilityWait(3500);\n" +
        PrintBool("MultimediaPlayMp3File(" + ScriptLiteral(rig.File(L"tone1000.mp3")) + ")", "mp3") +
        "UtilityWait(3500);\n" + PrintBool("MultimediaStopSound()", "stop");
    config::Settings settings;
    settings.general.load_script_timeout_ms = 60000;
    settings.general.splash_display_duration_ms = 0;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", body);
    }
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(config::SerializeConfig(settings));
    ASSERT_TRUE(install.Ready());
    const std::uint64_t mark = RecordingSize(rig);
    // The program inherits the rig's PULSE_SERVER from this process.
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> expected{"PulseAudio", "1.0", "set volume false", "set mute true",
                                            "toggle mute true", "-1.0", "wav true", "mp3 true", "stop true"};
    EXPECT_TRUE(Eventually([&] { return LogLines(temp, L"Vantrel.PrintOutput.log").size() >= expected.size(); }, 60s, 20ms));
    EXPECT_EQ(StampedLines(temp, L"Vantrel.PrintOutput.log"), expected);
    EXPECT_TRUE(LogLines(temp, L"Vantrel.SystemOutput.log").empty());
    EXPECT_GE(SecondsOfTone(rig, mark, 440), 1.0);
    EXPECT_GE(SecondsOfTone(rig, mark, 1000), 1.0);
    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
