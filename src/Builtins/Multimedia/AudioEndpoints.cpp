/*
 * Maps script arguments to endpoints and levels, and opens default audio devices one step at a
 * time. Any failed step ends in a null pointer or an empty name instead of an error code. The
 * functions that open a device for a builtin enter the COM apartment before they look it up, and
 * keep it until the interfaces are gone.
 */
#include "Builtins/Multimedia/AudioEndpoints.h"

#include <algorithm>
#include <cmath>

namespace vn::scripting {

std::optional<EndpointSelection> EndpointFromArgument(std::int64_t endpoint) noexcept {
    switch (endpoint) {
        case 0: return EndpointSelection{AudioFlow::Render, AudioRole::Multimedia};
        case 1: return EndpointSelection{AudioFlow::Capture, AudioRole::Multimedia};
        case 2: return EndpointSelection{AudioFlow::Capture, AudioRole::Communications};
        default: return std::nullopt;
    }
}

float LevelFromArgument(double level) noexcept {
    // std::clamp would let NaN through, because its comparisons with NaN are all false.
    if (std::isnan(level)) return 0.0f;
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

// From 0.5 a delta of 0.75 gives 1.25, stored as 1.0. A NaN current level with an ordinary delta
// also ends at 0, through LevelFromArgument.
float ChangedLevel(float current, double delta) noexcept {
    const double base = static_cast<double>(current);
    if (std::isnan(delta)) return static_cast<float>(std::clamp(std::isnan(base) ? 0.0 : base, 0.0, 1.0));
    return LevelFromArgument(base + delta);
}

std::unique_ptr<IAudioDevice> GetDefaultAudioEndpoint(IAudioSystem& system, AudioFlow flow, AudioRole role) {
    std::unique_ptr<IAudioDeviceEnumerator> enumerator;
    if (!Succeeded(system.CreateDeviceEnumerator(enumerator)) || !enumerator) return nullptr;
    std::unique_ptr<IAudioDevice> device;
    if (!Succeeded(enumerator->GetDefaultEndpoint(flow, role, device))) return nullptr;
    return device;
}

OpenedEndpointVolume OpenEndpointVolume(IAudioSystem& system, EndpointSelection endpoint) {
    OpenedEndpointVolume opened;
    opened.apartment = system.EnterApartment();
    if (std::unique_ptr<IAudioDevice> device = GetDefaultAudioEndpoint(system, endpoint.flow, endpoint.role)) {
        std::unique_ptr<IEndpointVolume> volume;
        if (Succeeded(device->ActivateEndpointVolume(volume))) opened.volume = std::move(volume);
    }
    return opened;
}

std::u16string DefaultEndpointName(IAudioSystem& system, EndpointSelection endpoint) {
    // Declared before the device, so it is destroyed after it on each return path.
    const std::unique_ptr<IComApartment> apartment = system.EnterApartment();
    const std::unique_ptr<IAudioDevice> device = GetDefaultAudioEndpoint(system, endpoint.flow, endpoint.role);
    if (!device) return {};
    std::optional<std::u16string> name;
    if (!Succeeded(device->ReadFriendlyName(name)) || !name) return {};
    return std::move(*name);
}

}  // namespace vn::scripting
