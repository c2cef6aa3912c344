// WAV playback, stopping and the system sounds over a fake sound layer; the header and path rules; the
// builtins' argument checks.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Builtins/Multimedia/FakeMciPlatform.h"
#include "Builtins/Multimedia/SoundFiles.h"
#include "Builtins/Multimedia/SoundPlayback.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {
namespace {

using base::StringId;

// Checks sound playback at three levels: the header and path rules alone, PlayWavFile and
// StopSound with a fake output passed in, and the builtins with that fake installed by a scoped
// override. A WAV play passes the path rule, the probe and the header check before it reaches
// PlayFileAsync, and only then sets the WavPlayedFlag. StopSound later reads that flag and the MP3
// slot to decide what there is to stop.
constexpr std::array<std::uint8_t, 12> kWave{'R', 'I', 'F', 'F', 0x24, 0x08, 0, 0, 'W', 'A', 'V', 'E'};

// Answers from a table of paths and records what it is asked to do. PlayFileAsync does not consult
// the table, so a path that slipped past the checks would show up in played.
class FakeSoundOutput final : public ISoundOutput {
public:
    struct File {
        SoundFileKind kind = SoundFileKind::File;
        // Empty stands for a file whose header cannot be read in full.
        std::optional<std::array<std::uint8_t, kWaveHeaderSize>> header;
    };
    // Keys are compared exactly, embedded NULs included; a path not listed is Missing.
    std::map<std::u16string, File> files;
    bool playAnswer = true;
    std::vector<std::u16string> played;
    int stops = 0;
    std::vector<BeepType> beeps;

    SoundFileKind Probe(std::u16string_view path) override {
        const auto found = files.find(std::u16string(path));
        return found == files.end() ? SoundFileKind::Missing : found->second.kind;
    }
    std::optional<std::array<std::uint8_t, kWaveHeaderSize>> ReadHeader(std::u16string_view path) override {
        const auto found = files.find(std::u16string(path));
        return found == files.end() ? std::nullopt : found->second.header;
    }
    bool PlayFileAsync(std::u16string_view path) override {
        // Recorded whatever the answer, so played counts attempts and not successes.
        played.emplace_back(path);
        return playAnswer;
    }
    bool StopPlaying() override {
        ++stops;
        return true;
    }
    bool Beep(BeepType type) override {
        beeps.push_back(type);
        return true;
    }
};

TEST(SoundFiles, TheHeaderMustSayRiffAndWave) {
    // RIFF must stand at bytes 0 to 3 and WAVE at 8 to 11, in upper case. The short row has 11
    // bytes, one too few, so the length must be checked before the second tag is read.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool wave;
    } rows[] = {
        {"WAV", {kWave.begin(), kWave.end()}, true},
        {"RIFF of another form", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        {"lower case", {'r', 'i', 'f', 'f', 0, 0, 0, 0, 'w', 'a', 'v', 'e'}, false},
        {"short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, false},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, false},
        {"MP3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty", {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsWaveHeader(row.bytes), row.wave);
    }
}

TEST(SoundFiles, QuotesAndControlCharactersMakeAPathUnplayable) {
    // The rule judges characters only, so the empty path passes here; whether a file exists is
    // decided elsewhere. The last row gives its length because a plain conversion would stop at
    // the NUL and leave a playable path.
    const struct {
        std::u16string path;
        bool playable;
    } rows[] = {
        {u"C:\\Sounds\\ding.wav", true},
        {u"C:\\Sounds\\With spaces & (brackets)\\ding's.wav", true},
        {u"C:\\Sounds\\\u00e9t\u00e9 \u266a.mp3", true},
        {u"", true},
        {u"C:\\a.mp3\" type waveaudio alias other", false},
        {u"C:\\a\tb.wav", false},
        {u"C:\\a\x1f.wav", false},
        {std::u16string(u"C:\\a.wav\0C:\\b.wav", 18), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.path));
        EXPECT_EQ(IsPlayableSoundPath(row.path), row.playable);
    }
    EXPECT_EQ(Mp3OpenCommand(u"C:\\Music\\a b.mp3"), u"open \"C:\\Music\\a b.mp3\" type MPEGVideo alias VNMp3Player");
}

TEST(SoundPlayback, OnlyAnExistingWavFileIsPlayedAndOnlyThenIsTheFlagSet) {
    FakeSoundOutput output;
    output.files[u"C:\\folder"] = {SoundFileKind::Folder, std::nullopt};
    // Twelve bytes, a full header's length, so only their content can refuse the file.
    output.files[u"C:\\notes.txt"] = {SoundFileKind::File, std::array<std::uint8_t, 12>{'n', 'o', 't', 'e', 's', ' ', 'o', 'f', ' ', 'm', 'i', 'n'}};
    output.files[u"C:\\short.wav"] = {SoundFileKind::File, std::nullopt};
    output.files[u"C:\\ding.wav"] = {SoundFileKind::File, kWave};
    // This path and the next are listed as real WAV files, so nothing but the path rule can refuse
    // them.
    output.files[std::u16string(u"C:\\ding.wav\0x", 13)] = {SoundFileKind::File, kWave};
    output.files[u"C:\\a\"b.wav"] = {SoundFileKind::File, kWave};
    WavPlayedFlag flag;
    for (const std::u16string& path : {std::u16string(u"C:\\missing.wav"), std::u16string(u"C:\\folder"),
                                       std::u16string(u"C:\\notes.txt"), std::u16string(u"C:\\short.wav"),
                                       std::u16string(u"C:\\ding.wav\0x", 13), std::u16string(u"C:\\a\"b.wav")}) {
        EXPECT_FALSE(PlayWavFile(output, flag, path));
    }
    // A refused file must leave the flag clear, or StopSound would stop a sound that was never
    // started.
    EXPECT_FALSE(flag.played.load());
    EXPECT_TRUE(output.played.empty());
    EXPECT_TRUE(PlayWavFile(output, flag, u"C:\\ding.wav"));
    EXPECT_TRUE(flag.played.load());
    // A file the system then refuses answers false; the flag stays set.
    output.playAnswer = false;
    EXPECT_FALSE(PlayWavFile(output, flag, u"C:\\ding.wav"));
    // Two entries: the successful play and the one the output refused. None of the six paths of
    // the loop got this far.
    EXPECT_EQ(output.played, (std::vector<std::u16string>{u"C:\\ding.wav", u"C:\\ding.wav"}));
}

TEST(SoundPlayback, StopEndsTheWavSoundOnceOneWasStartedAndTheMp3OnceAWorkerExists) {
    FakeSoundOutput output;
    output.files[u"C:\\ding.wav"] = {SoundFileKind::File, kWave};
    FakeMciPlatform mci;
    Mp3WorkerSlot slot(mci);
    WavPlayedFlag flag;
    // With nothing started, stopping succeeds without touching the output or creating a worker.
    EXPECT_TRUE(StopSound(output, flag, slot, {}));
    EXPECT_EQ(output.stops, 0);
    EXPECT_EQ(slot.IfStarted(), nullptr);
    ASSERT_TRUE(PlayWavFile(output, flag, u"C:\\ding.wav"));
    EXPECT_TRUE(StopSound(output, flag, slot, {}));
    EXPECT_EQ(output.stops, 1);
    // The WAV was stopped without a worker, so no MCI command was sent.
    EXPECT_TRUE(mci.Commands().empty());
    ASSERT_TRUE(PlayMp3(slot, u"C:\\tone.mp3", {}));
    EXPECT_TRUE(StopSound(output, flag, slot, {}));
    // The flag is not cleared by a stop, so this call stops the WAV side again although only an
    // MP3 was played since: 2 in all.
    EXPECT_EQ(output.stops, 2);
    EXPECT_EQ(mci.Commands().back(), u"close VNMp3Player");
}

TEST(SoundPlayback, SystemSoundsMapToTheirBeepsAndOtherKindsFail) {
    FakeSoundOutput output;
    // The builtins take no output argument and reach the fake through this override. It is
    // declared after the fake, so it ends first.
    ScopedSoundOutputOverride use(output);
    for (std::int64_t kind = 0; kind <= 4; ++kind) EXPECT_EQ(*CallBuiltin(Bi_UIPlaySystemSound, {I(kind)}).value, B(true));
    EXPECT_EQ(output.beeps, (std::vector<BeepType>{BeepType::Ok, BeepType::Information, BeepType::Warning,
                                                   BeepType::Error, BeepType::Question}));
    EXPECT_EQ(static_cast<std::uint32_t>(BeepType::Warning), 0x30u);
    // The third value is 2^32 + 2, which cut to 32 bits would be 2, the valid warning kind; the
    // range has to be checked on the full 64 bits.
    for (const std::int64_t kind : {std::int64_t{5}, std::int64_t{-1}, (std::int64_t{1} << 32) + 2}) {
        const CallOutcome outcome = CallBuiltin(Bi_UIPlaySystemSound, {I(kind)});
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error, ErrorText(StringId::SystemSoundKindInvalid));
    }
    // Still the five from the valid kinds: a refused kind makes no sound.
    EXPECT_EQ(output.beeps.size(), 5u);
}

TEST(SoundPlayback, TheBuiltinsCheckTheirArguments) {
    FakeSoundOutput output;
    ScopedSoundOutputOverride use(output);
    // A wrong type or count fails the call, leaving no value at all.
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaPlayWavFile, {I(1)}).value);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaPlayWavFile, {}).value);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaPlayMp3File, {B(true)}).value);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaStopSound, {T(u"x")}).value);
    EXPECT_FALSE(CallBuiltin(Bi_UIPlaySystemSound, {T(u"x")}).value);
    // An argument of the right type that cannot be played is no error: the call succeeds with the
    // value false.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaPlayWavFile, {T(u"C:\\missing.wav")}).value, B(false));
    // The override replaces the WAV output only. The quote has this path refused before an MP3
    // worker is started, so no real MCI is needed.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaPlayMp3File, {T(u"C:\\a\"b.mp3")}).value, B(false));
}

}  // namespace
}  // namespace vn::scripting::testing
