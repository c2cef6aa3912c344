#include "Builtins/Multimedia/AudioSystem.h"

namespace vn::scripting {
namespace {

// No COM natively: the "apartment" is entered and left without effect.
class NativeApartment final : public IComApartment {
public:
    HResult InitResult() const override { return kHrOk; }
};

// No sound devices natively, as on a machine without a sound server: every default endpoint is absent.
class NoDevices final : public IAudioDeviceEnumerator {
public:
    HResult GetDefaultEndpoint(AudioFlow, AudioRole, std::unique_ptr<IAudioDevice>& device) override {
        device.reset();
        return kHrNotFound;
    }
};

class NativeAudioSystem final : public IAudioSystem {
public:
    std::unique_ptr<IComApartment> EnterApartment() override { return EnterPlatformApartment(); }
    HResult CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>& enumerator) override {
        enumerator = std::make_unique<NoDevices>();
        return kHrOk;
    }
    std::u16string ProcessImagePath(std::uint32_t) override { return {}; }
};

}  // namespace

std::unique_ptr<IComApartment> EnterPlatformApartment() { return std::make_unique<NativeApartment>(); }

IAudioSystem& PlatformAudioSystem() {
    static NativeAudioSystem system;
    return system;
}

}  // namespace vn::scripting
