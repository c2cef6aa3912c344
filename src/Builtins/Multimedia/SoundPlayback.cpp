/*
 * Checks a path from its text through to the file's header before starting it as a WAV, and stops
 * WAV and MP3 playback together.
 */
#include "Builtins/Multimedia/SoundPlayback.h"

#include <optional>

namespace vn::scripting {

WavPlayedFlag& ProcessWavPlayedFlag() {
    static WavPlayedFlag flag;
    return flag;
}

bool PlayWavFile(ISoundOutput& output, WavPlayedFlag& flag, std::u16string_view path) {
    if (!IsPlayableSoundPath(path)) return false;
    if (output.Probe(path) != SoundFileKind::File) return false;
    const auto header = output.ReadHeader(path);
    if (!header || !IsWaveHeader(*header)) return false;
    // Pairs with the acquire load in StopSound; the flag stays set even if PlayFileAsync then
    // fails.
    flag.played.store(true, std::memory_order_release);
    return output.PlayFileAsync(path);
}

bool StopSound(ISoundOutput& output, const WavPlayedFlag& flag, Mp3WorkerSlot& slot, const std::stop_token& stop) {
    if (flag.played.load(std::memory_order_acquire)) output.StopPlaying();
    return StopMp3(slot, stop);
}

}  // namespace vn::scripting
