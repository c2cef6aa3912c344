/*
 * Lets code that works through the audio interfaces run without a real device. A caller enters an
 * apartment, creates a device enumerator and asks it for a device, then goes on either to the
 * endpoint volume or through the session manager and list to one session's control and volume. The
 * objects keep a reference to the FakeAudioSystem and take their outcomes from it or from a
 * FakeSession at the time of the call, so a test can change a result between calls. The system
 * must therefore outlive what it hands out.
 */
#pragma once
// An audio layer for tests: one default device per flow and role with a master level, a mute flag, a
// name and a list of sessions; any single COM step can be made to answer a failure, and every call
// that changes something is recorded.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Builtins/Multimedia/AudioSystem.h"

namespace vn::scripting::testing {

// Keys for FakeAudioSystem::results. Steps on a single session are not listed, because their
// outcomes are fields of FakeSession and can differ from one session to the next.
enum class AudioStep {
    CreateEnumerator, DefaultEndpoint, ActivateVolume, GetLevel, SetLevel, GetMute, SetMute, ReadName,
    ActivateSessions, SessionEnumerator, SessionCount,
};

struct FakeSession {
    std::u16string path;  // what the process's image path reads; empty: unreadable
    // Image paths are looked up by this id and the first match wins, so sessions with different
    // paths need different ids.
    std::uint32_t processId = 100;
    AudioSessionActivity state = AudioSessionActivity::Active;
    // The default S_FALSE is a success code as well, so a caller has to compare with S_OK; testing
    // for mere success would take every session for the system sounds.
    HResult systemSounds = kHrFalse;  // S_OK marks the system-sounds session
    HResult getSession = kHrOk, getState = kHrOk, getProcessId = kHrOk, queryVolume = kHrOk;
    HResult getVolume = kHrOk, getMute = kHrOk, setVolume = kHrOk, setMute = kHrOk;
    float volume = 0.5f;
    bool muted = false;
};

class FakeAudioSystem final : public IAudioSystem {
public:
    std::map<AudioStep, HResult> results;  // a step not listed answers S_OK
    float level = 0.5f;
    bool muted = false;
    std::optional<std::u16string> name = u"Speakers (Fake Audio)";
    // Live session objects refer to elements of this vector, so do not add or remove entries while
    // a caller still holds one.
    std::vector<FakeSession> sessions;

    // What was asked and done.
    std::vector<std::pair<AudioFlow, AudioRole>> endpointsAsked;
    // Holds the levels asked for in call order, including those the device refused.
    std::vector<float> levelsSet;
    std::vector<bool> mutesSet;
    int apartmentsEntered = 0;
    int apartmentsOpen = 0;
    int interfacesOpen = 0;  // every fake interface object alive
    int apartmentsLeftWithInterfacesOpen = 0;

    // Uses find so that asking about an unlisted step neither inserts an entry nor needs a mutable
    // map.
    HResult Result(AudioStep step) const {
        const auto found = results.find(step);
        return found == results.end() ? kHrOk : found->second;
    }

    std::unique_ptr<IComApartment> EnterApartment() override;
    HResult CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>& enumerator) override;
    std::u16string ProcessImagePath(std::uint32_t processId) override {
        for (const FakeSession& session : sessions)
            if (session.processId == processId) return session.path;
        // An unknown id reads the same as a session whose path is empty.
        return {};
    }
};

namespace fake_audio_detail {

// Counts itself among the system's open interfaces while it lives.
class Counted {
public:
    explicit Counted(FakeAudioSystem& system) : system_(system) { ++system_.interfacesOpen; }
    ~Counted() { --system_.interfacesOpen; }
    // A copy would be counted down on destruction without having been counted up, so copying is
    // ruled out.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

protected:
    FakeAudioSystem& system_;
};

// Not derived from Counted: an apartment that counted itself as an interface would find the count
// above zero each time it was left.
class Apartment final : public IComApartment {
public:
    explicit Apartment(FakeAudioSystem& system) : system_(system) {
        ++system_.apartmentsEntered;
        ++system_.apartmentsOpen;
    }
    ~Apartment() override {
        --system_.apartmentsOpen;
        // Looks at the count at the moment COM is left, since an interface released later would
        // bring it back to 0 and hide the wrong order.
        if (system_.interfacesOpen != 0) ++system_.apartmentsLeftWithInterfacesOpen;
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    HResult InitResult() const override { return kHrOk; }

private:
    FakeAudioSystem& system_;
};

class EndpointVolume final : public IEndpointVolume, Counted {
public:
    using Counted::Counted;
    HResult GetMasterLevel(float& level) override {
        // The output is written only on success, so after a failure the caller's variable keeps
        // what it held before.
        if (Succeeded(system_.Result(AudioStep::GetLevel))) level = system_.level;
        return system_.Result(AudioStep::GetLevel);
    }
    HResult SetMasterLevel(float level) override {
        // Recorded before the outcome is looked at, so a test can tell a refused write from one
        // that was not tried.
        system_.levelsSet.push_back(level);
        if (Succeeded(system_.Result(AudioStep::SetLevel))) system_.level = level;
        return system_.Result(AudioStep::SetLevel);
    }
    HResult GetMute(bool& muted) override {
        if (Succeeded(system_.Result(AudioStep::GetMute))) muted = system_.muted;
        return system_.Result(AudioStep::GetMute);
    }
    HResult SetMute(bool muted) override {
        system_.mutesSet.push_back(muted);
        if (Succeeded(system_.Result(AudioStep::SetMute))) system_.muted = muted;
        return system_.Result(AudioStep::SetMute);
    }
};

class SessionVolume final : public ISessionVolume, Counted {
public:
    SessionVolume(FakeAudioSystem& system, FakeSession& session) : Counted(system), session_(session) {}
    HResult GetVolume(float& level) override {
        if (Succeeded(session_.getVolume)) level = session_.volume;
        return session_.getVolume;
    }
    HResult SetVolume(float level) override {
        // Session writes go into no list; a test sees them only as the changed fields of the
        // FakeSession.
        if (Succeeded(session_.setVolume)) session_.volume = level;
        return session_.setVolume;
    }
    HResult GetMute(bool& muted) override {
        if (Succeeded(session_.getMute)) muted = session_.muted;
        return session_.getMute;
    }
    HResult SetMute(bool muted) override {
        if (Succeeded(session_.setMute)) session_.muted = muted;
        return session_.setMute;
    }

private:
    FakeSession& session_;
};

class SessionControl final : public ISessionControl, Counted {
public:
    SessionControl(FakeAudioSystem& system, FakeSession& session) : Counted(system), session_(session) {}
    HResult GetState(AudioSessionActivity& state) override {
        // Written even when the call is set to fail, so a caller that ignores the result would go
        // on with a plausible state. The process id and the session count behave the same way.
        state = session_.state;
        return session_.getState;
    }
    HResult IsSystemSoundsSession() override { return session_.systemSounds; }
    HResult GetProcessId(std::uint32_t& processId) override {
        processId = session_.processId;
        return session_.getProcessId;
    }
    HResult QueryVolume(std::unique_ptr<ISessionVolume>& volume) override {
        if (Succeeded(session_.queryVolume)) volume = std::make_unique<SessionVolume>(system_, session_);
        return session_.queryVolume;
    }

private:
    FakeSession& session_;
};

class SessionList final : public ISessionList, Counted {
public:
    using Counted::Counted;
    HResult GetCount(int& count) override {
        count = static_cast<int>(system_.sessions.size());
        return system_.Result(AudioStep::SessionCount);
    }
    HResult GetSession(int index, std::unique_ptr<ISessionControl>& session) override {
        // at() throws std::out_of_range for an index past the end, and also for a negative one,
        // which becomes a huge value in the cast.
        FakeSession& entry = system_.sessions.at(static_cast<std::size_t>(index));
        if (Succeeded(entry.getSession)) session = std::make_unique<SessionControl>(system_, entry);
        return entry.getSession;
    }
};

class SessionManager final : public ISessionManager, Counted {
public:
    using Counted::Counted;
    HResult GetSessionEnumerator(std::unique_ptr<ISessionList>& list) override {
        if (Succeeded(system_.Result(AudioStep::SessionEnumerator))) list = std::make_unique<SessionList>(system_);
        return system_.Result(AudioStep::SessionEnumerator);
    }
};

class Device final : public IAudioDevice, Counted {
public:
    using Counted::Counted;
    HResult ActivateEndpointVolume(std::unique_ptr<IEndpointVolume>& volume) override {
        if (Succeeded(system_.Result(AudioStep::ActivateVolume))) volume = std::make_unique<EndpointVolume>(system_);
        return system_.Result(AudioStep::ActivateVolume);
    }
    HResult ActivateSessionManager(std::unique_ptr<ISessionManager>& manager) override {
        if (Succeeded(system_.Result(AudioStep::ActivateSessions))) manager = std::make_unique<SessionManager>(system_);
        return system_.Result(AudioStep::ActivateSessions);
    }
    HResult ReadFriendlyName(std::optional<std::u16string>& name) override {
        // Success with an empty optional is a case of its own: the property was read but holds no
        // wide string.
        if (Succeeded(system_.Result(AudioStep::ReadName))) name = system_.name;
        return system_.Result(AudioStep::ReadName);
    }
};

class DeviceEnumerator final : public IAudioDeviceEnumerator, Counted {
public:
    using Counted::Counted;
    HResult GetDefaultEndpoint(AudioFlow flow, AudioRole role, std::unique_ptr<IAudioDevice>& device) override {
        // The request is noted even if the step then fails.
        system_.endpointsAsked.emplace_back(flow, role);
        // Devices share one level, mute flag and name whatever the flow and role, so only
        // endpointsAsked shows which endpoint a caller wanted.
        if (Succeeded(system_.Result(AudioStep::DefaultEndpoint))) device = std::make_unique<Device>(system_);
        return system_.Result(AudioStep::DefaultEndpoint);
    }
};

}  // namespace fake_audio_detail

// Defined after the helper classes because creating an Apartment needs its full definition, which
// in turn uses the members of FakeAudioSystem. Being inline lets several test files include the
// header.
inline std::unique_ptr<IComApartment> FakeAudioSystem::EnterApartment() {
    return std::make_unique<fake_audio_detail::Apartment>(*this);
}

inline HResult FakeAudioSystem::CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>& enumerator) {
    if (Succeeded(Result(AudioStep::CreateEnumerator)))
        enumerator = std::make_unique<fake_audio_detail::DeviceEnumerator>(*this);
    return Result(AudioStep::CreateEnumerator);
}

}  // namespace vn::scripting::testing
