// The Multimedia builtins of one program's audio sessions, as the system's volume mixer lists them on
// the default playback device. The program is named as a script names it ("chrome", "C:\Apps\chrome")
// and matched by its executable file name. A program without sessions gives -1.0 or false.
#include <string>

#include "Builtins/Multimedia/AudioEndpoints.h"
#include "Builtins/Multimedia/AudioSessions.h"
#include "Builtins/Shell/ExecutableName.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

AudioSessionSet SessionsOf(const Value& exeName) {
    return FindAudioSessionsOfExecutable(CurrentAudioSystem(), ExecutableNameFromArgument(exeName.AsText()));
}

}  // namespace

BuiltinResult Bi_MultimediaGetAppVolume(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaGetAppVolume, args, result)) return result;
    result.value = Value::Real(HighestSessionVolume(ReadSessionStates(SessionsOf(args[0]))));
    return result;
}

BuiltinResult Bi_MultimediaIsAppMuted(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaIsAppMuted, args, result)) return result;
    result.value = Value::Bool(AllSessionsMuted(ReadSessionStates(SessionsOf(args[0]))));
    return result;
}

BuiltinResult Bi_MultimediaSetAppVolume(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaSetAppVolume, args, result)) return result;
    const float level = LevelFromArgument(args[1].AsReal());
    result.value = Value::Bool(SetEverySessionVolume(SessionsOf(args[0]), level));
    return result;
}

BuiltinResult Bi_MultimediaSetAppMute(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaSetAppMute, args, result)) return result;
    result.value = Value::Bool(SetEverySessionMute(SessionsOf(args[0]), args[1].AsBool()));
    return result;
}

BuiltinResult Bi_MultimediaToggleAppMute(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MultimediaToggleAppMute, args, result)) return result;
    result.value = Value::Bool(ToggleEverySessionMute(SessionsOf(args[0])));
    return result;
}

}  // namespace vn::scripting
