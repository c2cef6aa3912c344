// The Multimedia builtins that play and stop sounds. WAV files go to PlaySoundW and return at once;
// MP3 files go to the process's one MP3 worker, which plays them through MCI. None of them fails a run
// for anything but its arguments: a file that does not play answers false.
#include "Builtins/Multimedia/SoundPlayback.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

BuiltinResult Bi_MultimediaPlayWavFile(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaPlayWavFile, args, result)) return result;
    result.value = Value::Bool(PlayWavFile(CurrentSoundOutput(), ProcessWavPlayedFlag(), args[0].AsText()));
    return result;
}

BuiltinResult Bi_MultimediaPlayMp3File(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaPlayMp3File, args, result)) return result;
    result.value = Value::Bool(PlayMp3(GetMp3Worker(), args[0].AsText(), context.stopToken));
    return result;
}

BuiltinResult Bi_MultimediaStopSound(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaStopSound, args, result)) return result;
    result.value = Value::Bool(StopSound(CurrentSoundOutput(), ProcessWavPlayedFlag(), GetMp3Worker(), context.stopToken));
    return result;
}

}  // namespace vn::scripting
