// The Multimedia builtins of the default endpoints: master level and mute of the default speakers or
// microphone, and the endpoint's name. Only a wrong argument fails a run; a machine without the device,
// or a device that refuses a call, gives the neutral answer (0.0, false, empty).
#include <cstdint>
#include <optional>

#include "Base/Strings/StringId.h"
#include "Builtins/Multimedia/AudioEndpoints.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

// The integer in args[0] picks the endpoint, so these values are pinned at compile time: changing
// either constant stops the build here.
static_assert(ScriptConstantValue("AudioEndpoint.Playback") == 0);
static_assert(ScriptConstantValue("AudioEndpoint.Communications") == 2);

// The arguments checked and the endpoint read; nothing when the run fails (each builtin has its own
// text for a bad endpoint).
std::optional<EndpointSelection> CheckEndpointCall(BuiltinId id, base::StringId badEndpoint, std::span<const Value> args,
                                                   BuiltinResult& result) {
    // This check has to come first, because args[0] below is read as an integer without any
    // further test.
    if (!CheckBuiltinArguments(id, args, result)) return std::nullopt;
    const std::optional<EndpointSelection> endpoint = EndpointFromArgument(args[0].AsInteger());
    // The failure text and the empty return go together: a caller that gets nothing back returns
    // result as it stands and adds no error of its own.
    if (!endpoint) result.Fail(badEndpoint);
    return endpoint;
}

}  // namespace

// Reads the master level. The run fails only inside CheckEndpointCall; from there on each path
// sets a value.
BuiltinResult Bi_MultimediaGetVolume(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaGetVolume, base::StringId::GetVolumeEndpointInvalid, args, result);
    if (!endpoint) return result;
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    float level = 0.0f;
    // Without a volume object the call is skipped by short-circuit. The level is set back to 0.0
    // on failure, so whatever a refused call may have left in it never reaches the script.
    if (!opened.volume || !Succeeded(opened.volume->GetMasterLevel(level))) level = 0.0f;
    // Widening keeps the float's rounding: a level of 0.3f reaches the script as about
    // 0.3000000119, so an exact comparison with 0.3 is false.
    result.value = Value::Real(static_cast<double>(level));
    return result;
}

// Sets the master level from the second argument, which is converted by LevelFromArgument before
// the endpoint is opened.
BuiltinResult Bi_MultimediaSetVolume(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaSetVolume, base::StringId::SetVolumeEndpointInvalid, args, result);
    if (!endpoint) return result;
    const float level = LevelFromArgument(args[1].AsReal());
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    // False covers both an absent device and a refused call; the script cannot tell them apart.
    result.value = Value::Bool(opened.volume && Succeeded(opened.volume->SetMasterLevel(level)));
    return result;
}

// Answers the mute flag. False means either not muted or not readable, since a failed read is put
// back to false below.
BuiltinResult Bi_MultimediaIsMuted(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaIsMuted, base::StringId::IsMutedEndpointInvalid, args, result);
    if (!endpoint) return result;
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    bool muted = false;
    if (!opened.volume || !Succeeded(opened.volume->GetMute(muted))) muted = false;
    result.value = Value::Bool(muted);
    return result;
}

BuiltinResult Bi_MultimediaSetMute(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaSetMute, base::StringId::SetMuteEndpointInvalid, args, result);
    if (!endpoint) return result;
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    // S_FALSE (the flag was already so) is a success too.
    result.value = Value::Bool(opened.volume && Succeeded(opened.volume->SetMute(args[1].AsBool())));
    return result;
}

// Reads the mute flag and writes its opposite. The answer tells whether the switch succeeded, not
// the new state: going from muted to unmuted also gives true.
BuiltinResult Bi_MultimediaToggleMute(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaToggleMute, base::StringId::ToggleMuteEndpointInvalid, args, result);
    if (!endpoint) return result;
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    bool muted = false;
    // An unread state is not guessed at: nothing is set.
    const bool toggled = opened.volume && Succeeded(opened.volume->GetMute(muted)) &&
                         Succeeded(opened.volume->SetMute(!muted));
    result.value = Value::Bool(toggled);
    return result;
}

// Moves the level relative to the present one. The answer is whether the new level was accepted,
// not the level itself.
BuiltinResult Bi_MultimediaChangeVolume(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaChangeVolume, base::StringId::ChangeVolumeEndpointInvalid, args, result);
    if (!endpoint) return result;
    const OpenedEndpointVolume opened = OpenEndpointVolume(CurrentAudioSystem(), *endpoint);
    float current = 0.0f;
    // The order of the && chain matters: ChangedLevel runs only after a successful read. Otherwise
    // a failed read would leave current at 0.0, and the change would be applied to silence instead
    // of the real level.
    const bool changed = opened.volume && Succeeded(opened.volume->GetMasterLevel(current)) &&
                         Succeeded(opened.volume->SetMasterLevel(ChangedLevel(current, args[1].AsReal())));
    result.value = Value::Bool(changed);
    return result;
}

BuiltinResult Bi_MultimediaGetDefaultDeviceName(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    const auto endpoint = CheckEndpointCall(BuiltinId::MultimediaGetDefaultDeviceName,
                                            base::StringId::GetDefaultDeviceNameEndpointInvalid, args, result);
    if (!endpoint) return result;
    // A missing name is not a failure of the run: whatever DefaultEndpointName returns becomes the
    // text value.
    result.value = Value::Text(DefaultEndpointName(CurrentAudioSystem(), *endpoint));
    return result;
}

}  // namespace vn::scripting
