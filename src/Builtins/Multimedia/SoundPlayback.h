#pragma once
// The bodies of the playing and stopping builtins, over the sound layer and an MP3 worker slot, so
// that tests can give them their own.
// Thread: any run thread.
#include <atomic>
#include <stop_token>
#include <string_view>

#include "Builtins/Multimedia/Mp3Worker.h"
#include "Builtins/Multimedia/SoundOutput.h"

namespace vn::scripting {

// Whether a WAV sound was ever started: from then on a stop asks PlaySoundW to end what it plays.
// Set before the sound starts and never cleared.
struct WavPlayedFlag {
    std::atomic<bool> played{false};
};
WavPlayedFlag& ProcessWavPlayedFlag();

// Starts the WAV file and returns at once. False, with nothing played and the flag untouched, for a
// path that cannot be given to the system as it is, a missing path, a folder, or a file that is not a
// WAV: asynchronous PlaySoundW answers before it reads the file, so its answer alone would call any
// file a success.
bool PlayWavFile(ISoundOutput& output, WavPlayedFlag& flag, std::u16string_view path);

// Ends the WAV sound (once one was started) and the MP3 sound (once a worker exists).
bool StopSound(ISoundOutput& output, const WavPlayedFlag& flag, Mp3WorkerSlot& slot, const std::stop_token& stop);

}  // namespace vn::scripting
