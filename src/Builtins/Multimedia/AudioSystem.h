#pragma once
// The system's Core Audio as the volume builtins use it: one call per COM step, each answering the
// step's HRESULT, so that every decision (which endpoint, clamps, which sessions count, what a failure
// answers) is portable and a test's fake can fail any single step. Windows answers with the real COM
// interfaces (Win32/AudioSystemWin32.cpp), each object owning one interface pointer and releasing it
// when destroyed; the native build has no audio at all (every device lookup fails as it does on a
// machine without a sound server).
//
// A test replaces the layer with ScopedAudioSystemOverride.
// Thread: any run thread, several at once; every object lives within one builtin call on the thread
// that made it (COM interfaces of a single-threaded apartment must not leave it).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vn::scripting {

using HResult = std::int32_t;
inline constexpr HResult kHrOk = 0;      // S_OK
inline constexpr HResult kHrFalse = 1;   // S_FALSE: success, nothing changed (SetMute of the same flag)
inline constexpr HResult kHrFail = static_cast<HResult>(0x80004005);       // E_FAIL
inline constexpr HResult kHrNotImplemented = static_cast<HResult>(0x80004001);  // E_NOTIMPL
inline constexpr HResult kHrNotFound = static_cast<HResult>(0x80070490);   // E_NOTFOUND: no such endpoint
inline constexpr HResult kHrChangedMode = static_cast<HResult>(0x80010106); // RPC_E_CHANGED_MODE
constexpr bool Succeeded(HResult result) noexcept { return result >= 0; }

// EDataFlow and ERole values.
enum class AudioFlow : std::int32_t { Render = 0, Capture = 1 };
enum class AudioRole : std::int32_t { Console = 0, Multimedia = 1, Communications = 2 };

// AudioSessionState values.
enum class AudioSessionActivity : std::int32_t { Inactive = 0, Active = 1, Expired = 2 };

// A thread's COM initialisation for the length of one call; undone on destruction when it succeeded.
class IComApartment {
public:
    virtual ~IComApartment() = default;
    virtual HResult InitResult() const = 0;
};

// IAudioEndpointVolume.
class IEndpointVolume {
public:
    virtual ~IEndpointVolume() = default;
    virtual HResult GetMasterLevel(float& level) = 0;
    virtual HResult SetMasterLevel(float level) = 0;
    virtual HResult GetMute(bool& muted) = 0;
    virtual HResult SetMute(bool muted) = 0;
};

// ISimpleAudioVolume of one session.
class ISessionVolume {
public:
    virtual ~ISessionVolume() = default;
    virtual HResult GetVolume(float& level) = 0;
    virtual HResult SetVolume(float level) = 0;
    virtual HResult GetMute(bool& muted) = 0;
    virtual HResult SetMute(bool muted) = 0;
};

// IAudioSessionControl2 of one session.
class ISessionControl {
public:
    virtual ~ISessionControl() = default;
    virtual HResult GetState(AudioSessionActivity& state) = 0;
    // S_OK for the system-sounds session, S_FALSE for any other.
    virtual HResult IsSystemSoundsSession() = 0;
    virtual HResult GetProcessId(std::uint32_t& processId) = 0;
    virtual HResult QueryVolume(std::unique_ptr<ISessionVolume>& volume) = 0;
};

// IAudioSessionEnumerator.
class ISessionList {
public:
    virtual ~ISessionList() = default;
    virtual HResult GetCount(int& count) = 0;
    // GetSession and its QueryInterface for the extended control.
    virtual HResult GetSession(int index, std::unique_ptr<ISessionControl>& session) = 0;
};

// IAudioSessionManager2.
class ISessionManager {
public:
    virtual ~ISessionManager() = default;
    virtual HResult GetSessionEnumerator(std::unique_ptr<ISessionList>& list) = 0;
};

// IMMDevice.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    virtual HResult ActivateEndpointVolume(std::unique_ptr<IEndpointVolume>& volume) = 0;
    virtual HResult ActivateSessionManager(std::unique_ptr<ISessionManager>& manager) = 0;
    // OpenPropertyStore(STGM_READ), GetValue(PKEY_Device_FriendlyName): the text when the value holds a
    // wide string, nothing for any other type. The value is cleared and the store released inside.
    virtual HResult ReadFriendlyName(std::optional<std::u16string>& name) = 0;
};

// IMMDeviceEnumerator.
class IAudioDeviceEnumerator {
public:
    virtual ~IAudioDeviceEnumerator() = default;
    virtual HResult GetDefaultEndpoint(AudioFlow flow, AudioRole role, std::unique_ptr<IAudioDevice>& device) = 0;
};

class IAudioSystem {
public:
    virtual ~IAudioSystem() = default;
    // CoInitializeEx as a single-threaded apartment on the calling thread.
    virtual std::unique_ptr<IComApartment> EnterApartment() = 0;
    // CoCreateInstance of the device enumerator, in process.
    virtual HResult CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>& enumerator) = 0;
    // The full path of a process's executable; empty when it cannot be read.
    virtual std::u16string ProcessImagePath(std::uint32_t processId) = 0;
};

// COM as a single-threaded apartment on the calling thread: CoInitializeEx on Windows (undone when the
// object goes, if it succeeded), nothing natively.
std::unique_ptr<IComApartment> EnterPlatformApartment();

// The platform's audio: Core Audio on Windows, none natively.
IAudioSystem& PlatformAudioSystem();
// A test's override, else the platform's.
IAudioSystem& CurrentAudioSystem();

class ScopedAudioSystemOverride {
public:
    explicit ScopedAudioSystemOverride(IAudioSystem& system);
    ~ScopedAudioSystemOverride();
    ScopedAudioSystemOverride(const ScopedAudioSystemOverride&) = delete;
    ScopedAudioSystemOverride& operator=(const ScopedAudioSystemOverride&) = delete;

private:
    IAudioSystem* previous_;
};

}  // namespace vn::scripting
