// Core Audio over COM, one call per step. Each object owns one interface reference; a builtin makes
// and drops them all within one call on its own thread.
#include <windows.h>
#include <audioclient.h>
#include <audiopolicy.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <propidl.h>
#include <propsys.h>

#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/UniqueComInterface.h"
#include "Builtins/Multimedia/AudioSystem.h"
#include "Builtins/Window/WindowSystem.h"

namespace vn::scripting {
namespace {

using base::ComOut;
using base::UniqueComInterface;

// Written out here rather than taken from the uuid library, which does not carry them all.
constexpr CLSID kDeviceEnumeratorClass = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
// A property key is a format GUID plus a number, and both must match for GetValue in
// ReadFriendlyName to find the name.
constexpr PROPERTYKEY kDeviceFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// Volume and mute of a whole device. The methods use volume_ unchecked, so it must not be null;
// ActivateEndpointVolume tests the pointer before it builds one.
class Win32EndpointVolume final : public IEndpointVolume {
public:
    explicit Win32EndpointVolume(UniqueComInterface<IAudioEndpointVolume> volume) : volume_(std::move(volume)) {}
    HResult GetMasterLevel(float& level) override { return volume_.Get()->GetMasterVolumeLevelScalar(&level); }
    // Levels are scalars from 0.0 to 1.0, not decibels. The null event context means that change
    // listeners get no mark of who made the change.
    HResult SetMasterLevel(float level) override { return volume_.Get()->SetMasterVolumeLevelScalar(level, nullptr); }
    HResult GetMute(bool& muted) override {
        BOOL value = FALSE;
        const HRESULT result = volume_.Get()->GetMute(&value);
        // Written even when the call fails, so the caller has to look at the result before it
        // trusts muted.
        muted = value != FALSE;
        return result;
    }
    // Setting the state the device already has answers S_FALSE, which SUCCEEDED accepts but a
    // comparison with S_OK does not.
    HResult SetMute(bool muted) override { return volume_.Get()->SetMute(muted ? TRUE : FALSE, nullptr); }

private:
    UniqueComInterface<IAudioEndpointVolume> volume_;
};

// Volume and mute of one audio session. Its level scales the sound below the device's master
// volume: 0.5 here with the master at full is half of full, and the master itself does not move.
class Win32SessionVolume final : public ISessionVolume {
public:
    explicit Win32SessionVolume(UniqueComInterface<ISimpleAudioVolume> volume) : volume_(std::move(volume)) {}
    HResult GetVolume(float& level) override { return volume_.Get()->GetMasterVolume(&level); }
    HResult SetVolume(float level) override { return volume_.Get()->SetMasterVolume(level, nullptr); }
    HResult GetMute(bool& muted) override {
        BOOL value = FALSE;
        const HRESULT result = volume_.Get()->GetMute(&value);
        muted = value != FALSE;
        return result;
    }
    HResult SetMute(bool muted) override { return volume_.Get()->SetMute(muted ? TRUE : FALSE, nullptr); }

private:
    UniqueComInterface<ISimpleAudioVolume> volume_;
};

// Holds the extended IAudioSessionControl2 because the process id and the system sounds test exist
// only there; GetState is inherited from the basic interface.
class Win32SessionControl final : public ISessionControl {
public:
    explicit Win32SessionControl(UniqueComInterface<IAudioSessionControl2> control) : control_(std::move(control)) {}
    HResult GetState(AudioSessionActivity& state) override {
        AudioSessionState value = AudioSessionStateInactive;
        const HRESULT result = control_.Get()->GetState(&value);
        // The number is carried over unchanged, so AudioSessionActivity must count as Core Audio
        // does: inactive 0, active 1, expired 2.
        state = static_cast<AudioSessionActivity>(value);
        return result;
    }
    // The answer is in the code itself: S_OK for yes, S_FALSE for no. Both count as success, so
    // callers must compare with S_OK and not use SUCCEEDED.
    HResult IsSystemSoundsSession() override { return control_.Get()->IsSystemSoundsSession(); }
    HResult GetProcessId(std::uint32_t& processId) override {
        DWORD value = 0;
        const HRESULT result = control_.Get()->GetProcessId(&value);
        processId = value;
        return result;
    }
    HResult QueryVolume(std::unique_ptr<ISessionVolume>& volume) override {
        UniqueComInterface<ISimpleAudioVolume> simple;
        // Volume is another interface of the same session, and the query adds a reference of its
        // own, so the volume object may outlive this control.
        const HRESULT result = control_.Get()->QueryInterface(__uuidof(ISimpleAudioVolume), ComOut(simple));
        if (SUCCEEDED(result) && simple) volume = std::make_unique<Win32SessionVolume>(std::move(simple));
        // A success code with a null pointer becomes E_POINTER, so success tells the caller that
        // volume was set. A failure such as E_NOINTERFACE passes through, and volume keeps its old
        // value.
        return simple || !SUCCEEDED(result) ? result : E_POINTER;
    }

private:
    UniqueComInterface<IAudioSessionControl2> control_;
};

class Win32SessionList final : public ISessionList {
public:
    explicit Win32SessionList(UniqueComInterface<IAudioSessionEnumerator> list) : list_(std::move(list)) {}
    HResult GetCount(int& count) override { return list_.Get()->GetCount(&count); }
    // Valid indexes run from 0 to GetCount - 1. The enumerator hands out the basic control
    // interface, so a second query is needed for the one Win32SessionControl holds.
    HResult GetSession(int index, std::unique_ptr<ISessionControl>& session) override {
        UniqueComInterface<IAudioSessionControl> control;
        HRESULT result = list_.Get()->GetSession(index, ComOut(control));
        if (!SUCCEEDED(result) || !control) return SUCCEEDED(result) ? E_POINTER : result;
        UniqueComInterface<IAudioSessionControl2> extended;
        // After this, control drops its reference on return while extended keeps the session
        // object alive.
        result = control.Get()->QueryInterface(__uuidof(IAudioSessionControl2), ComOut(extended));
        if (!SUCCEEDED(result) || !extended) return SUCCEEDED(result) ? E_POINTER : result;
        session = std::make_unique<Win32SessionControl>(std::move(extended));
        return result;
    }

private:
    UniqueComInterface<IAudioSessionEnumerator> list_;
};

// Opens the list of a device's sessions. The list object owns its enumerator, so it does not
// depend on this manager staying alive.
class Win32SessionManager final : public ISessionManager {
public:
    explicit Win32SessionManager(UniqueComInterface<IAudioSessionManager2> manager) : manager_(std::move(manager)) {}
    HResult GetSessionEnumerator(std::unique_ptr<ISessionList>& list) override {
        UniqueComInterface<IAudioSessionEnumerator> enumerator;
        const HRESULT result = manager_.Get()->GetSessionEnumerator(ComOut(enumerator));
        if (!SUCCEEDED(result) || !enumerator) return SUCCEEDED(result) ? E_POINTER : result;
        list = std::make_unique<Win32SessionList>(std::move(enumerator));
        return result;
    }

private:
    UniqueComInterface<IAudioSessionManager2> manager_;
};

// One endpoint, from which the device volume, the session manager and the display name are
// reached. Each call activates or opens a new interface and hands its ownership to the caller.
class Win32AudioDevice final : public IAudioDevice {
public:
    explicit Win32AudioDevice(UniqueComInterface<IMMDevice> device) : device_(std::move(device)) {}
    HResult ActivateEndpointVolume(std::unique_ptr<IEndpointVolume>& volume) override {
        UniqueComInterface<IAudioEndpointVolume> endpoint;
        // Activate writes through an untyped pointer, so the interface id must name the same type
        // as endpoint; the compiler would not notice a mismatch.
        const HRESULT result =
            device_.Get()->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr, ComOut(endpoint));
        if (!SUCCEEDED(result) || !endpoint) return SUCCEEDED(result) ? E_POINTER : result;
        volume = std::make_unique<Win32EndpointVolume>(std::move(endpoint));
        return result;
    }
    HResult ActivateSessionManager(std::unique_ptr<ISessionManager>& manager) override {
        UniqueComInterface<IAudioSessionManager2> sessions;
        const HRESULT result =
            device_.Get()->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr, ComOut(sessions));
        if (!SUCCEEDED(result) || !sessions) return SUCCEEDED(result) ? E_POINTER : result;
        manager = std::make_unique<Win32SessionManager>(std::move(sessions));
        return result;
    }
    HResult ReadFriendlyName(std::optional<std::u16string>& name) override {
        UniqueComInterface<IPropertyStore> store;
        HRESULT result = device_.Get()->OpenPropertyStore(STGM_READ, ComOut(store));
        if (!SUCCEEDED(result) || !store) return SUCCEEDED(result) ? E_POINTER : result;
        PROPVARIANT value;
        // PropVariantClear below runs even after a failed GetValue, so value must be a valid empty
        // variant from the start.
        PropVariantInit(&value);
        result = store.Get()->GetValue(kDeviceFriendlyName, &value);
        // A store without this property can still answer success with an empty variant. Then name
        // stays untouched, so a successful result does not promise a name.
        if (SUCCEEDED(result) && value.vt == VT_LPWSTR && value.pwszVal != nullptr)
            name = std::u16string(reinterpret_cast<const char16_t*>(value.pwszVal));
        // Frees the string that pwszVal points to, so this must come after the copy into name.
        PropVariantClear(&value);
        return result;
    }

private:
    UniqueComInterface<IMMDevice> device_;
};

class Win32DeviceEnumerator final : public IAudioDeviceEnumerator {
public:
    explicit Win32DeviceEnumerator(UniqueComInterface<IMMDeviceEnumerator> enumerator)
        : enumerator_(std::move(enumerator)) {}
    HResult GetDefaultEndpoint(AudioFlow flow, AudioRole role, std::unique_ptr<IAudioDevice>& device) override {
        UniqueComInterface<IMMDevice> endpoint;
        // Both casts keep the number, so AudioFlow must match EDataFlow (render 0, capture 1) and
        // AudioRole must match ERole (console 0, multimedia 1, communications 2).
        const HRESULT result = enumerator_.Get()->GetDefaultAudioEndpoint(
            static_cast<EDataFlow>(flow), static_cast<ERole>(role), ComOut(endpoint));
        if (!SUCCEEDED(result) || !endpoint) return SUCCEEDED(result) ? E_POINTER : result;
        device = std::make_unique<Win32AudioDevice>(std::move(endpoint));
        return result;
    }

private:
    UniqueComInterface<IMMDeviceEnumerator> enumerator_;
};

// The way in: enter the apartment first, then create the enumerator, and from it reach devices,
// volumes and sessions. CoCreateInstance needs COM initialised, so the apartment must outlive
// every object made inside it.
class Win32AudioSystem final : public IAudioSystem {
public:
    std::unique_ptr<IComApartment> EnterApartment() override { return EnterPlatformApartment(); }
    HResult CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>& enumerator) override {
        UniqueComInterface<IMMDeviceEnumerator> created;
        const HRESULT result = ::CoCreateInstance(kDeviceEnumeratorClass, nullptr, CLSCTX_INPROC_SERVER,
                                                  __uuidof(IMMDeviceEnumerator), ComOut(created));
        if (!SUCCEEDED(result) || !created) return SUCCEEDED(result) ? E_POINTER : result;
        enumerator = std::make_unique<Win32DeviceEnumerator>(std::move(created));
        return result;
    }
    std::u16string ProcessImagePath(std::uint32_t processId) override {
        return PlatformWindowSystem().ProcessImagePath(processId);
    }
};

// Keeps the calling thread's single-threaded apartment for as long as the object lives. Callers
// read InitResult to learn whether COM could be initialised; it must be destroyed on the thread
// that made it.
class Win32Apartment final : public IComApartment {
public:
    Win32Apartment() : guard_(base::ComUninitializeGuard::SingleThreaded()) {}
    HResult InitResult() const override { return guard_.Result(); }

private:
    base::ComUninitializeGuard guard_;
};

}  // namespace

// Each call makes a new guard. The MCI worker's platform enters its apartment through here too, so
// a change of threading model affects both.
std::unique_ptr<IComApartment> EnterPlatformApartment() { return std::make_unique<Win32Apartment>(); }

IAudioSystem& PlatformAudioSystem() {
    // Built on the first call, which C++ makes thread-safe, and shared afterwards; it has no
    // fields that threads could contend for.
    static Win32AudioSystem system;
    return system;
}

}  // namespace vn::scripting
