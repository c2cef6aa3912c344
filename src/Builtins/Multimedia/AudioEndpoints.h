#pragma once
// The endpoint argument of the volume builtins, the level rules they share, and the opening of a
// default endpoint's volume control through the audio layer. Each opening enters COM on the calling
// thread for the length of one builtin call; the apartment is held first, so the interfaces opened in
// it go before it is left.
// Thread: any run thread.
#include <cstdint>
#include <memory>
#include <optional>

#include "Builtins/Multimedia/AudioSystem.h"

namespace vn::scripting {

struct EndpointSelection {
    AudioFlow flow;
    AudioRole role;
};

// AudioEndpoint.Playback (0) the multimedia speakers, Capture (1) the multimedia microphone,
// Communications (2) the communications microphone, not a playback device. Any other value: nothing.
std::optional<EndpointSelection> EndpointFromArgument(std::int64_t endpoint) noexcept;

// A level argument as the system stores it: NaN becomes 0, the rest is clamped to 0 .. 1.
float LevelFromArgument(double level) noexcept;
// current + delta worked in double, then clamped; a NaN delta keeps the current level (clamped).
float ChangedLevel(float current, double delta) noexcept;

// The device enumerator's default endpoint of that flow and role; null when either step fails. The
// enumerator is released before this returns.
std::unique_ptr<IAudioDevice> GetDefaultAudioEndpoint(IAudioSystem& system, AudioFlow flow, AudioRole role);

// A default endpoint's master volume control for one call: null volume when there is no device or it
// gives no control.
struct OpenedEndpointVolume {
    std::unique_ptr<IComApartment> apartment;
    std::unique_ptr<IEndpointVolume> volume;
};
OpenedEndpointVolume OpenEndpointVolume(IAudioSystem& system, EndpointSelection endpoint);

// The friendly name of the default endpoint ("Speakers (…)"); empty when anything fails.
std::u16string DefaultEndpointName(IAudioSystem& system, EndpointSelection endpoint);

}  // namespace vn::scripting
