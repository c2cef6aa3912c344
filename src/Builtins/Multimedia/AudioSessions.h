#pragma once
// A program's audio sessions on the default playback device, as the system's volume mixer lists them:
// found by the file name of the process that owns each session. Sessions on other devices are neither
// found nor changed.
// Thread: any run thread; a set lives within one builtin call on the thread that found it.
#include <memory>
#include <string_view>
#include <vector>

#include "Builtins/Multimedia/AudioSystem.h"

namespace vn::scripting {

// The matching sessions' volume controls and the COM initialisation they were opened in. Move-only;
// the apartment is declared first, so the controls are released before COM is left.
class AudioSessionSet {
public:
    AudioSessionSet() = default;
    explicit AudioSessionSet(std::unique_ptr<IComApartment> apartment) : apartment_(std::move(apartment)) {}
    AudioSessionSet(AudioSessionSet&&) noexcept = default;
    // The controls held so far go before the apartment they were opened in.
    AudioSessionSet& operator=(AudioSessionSet&& other) noexcept {
        if (this != &other) {
            sessions_.clear();
            sessions_ = std::move(other.sessions_);
            apartment_ = std::move(other.apartment_);
        }
        return *this;
    }
    AudioSessionSet(const AudioSessionSet&) = delete;
    AudioSessionSet& operator=(const AudioSessionSet&) = delete;
    ~AudioSessionSet() = default;  // members go in reverse order: the controls, then the apartment

    HResult ComResult() const { return apartment_ ? apartment_->InitResult() : kHrFail; }
    const std::vector<std::unique_ptr<ISessionVolume>>& Sessions() const { return sessions_; }
    bool Empty() const { return sessions_.empty(); }
    void Add(std::unique_ptr<ISessionVolume> session) { sessions_.push_back(std::move(session)); }

private:
    std::unique_ptr<IComApartment> apartment_;
    std::vector<std::unique_ptr<ISessionVolume>> sessions_;
};

struct AudioSessionState {
    float volume = 0.0f;
    bool muted = false;
};

// The sessions whose process's executable file name equals exeName (ordinally, ignoring case), leaving
// out the system-sounds session and expired sessions. Any failure gives what was found so far.
AudioSessionSet FindAudioSessionsOfExecutable(IAudioSystem& system, std::u16string_view exeName);

// Each session's volume and mute flag; a session either of whose reads fails is left out.
std::vector<AudioSessionState> ReadSessionStates(const AudioSessionSet& set);

// What the application builtins answer, given what they found. Pure, so the rules are tested alone.
double HighestSessionVolume(const std::vector<AudioSessionState>& states);        // -1.0 for none
bool AllSessionsMuted(const std::vector<AudioSessionState>& states);              // false for none
// Sets every session, going on after a failure; true when there is a session and every call succeeded.
bool SetEverySessionVolume(const AudioSessionSet& set, float level);
bool SetEverySessionMute(const AudioSessionSet& set, bool muted);
// Unmutes when every session is muted, else mutes them all; true only when there is a session, every
// session gave its state and every call succeeded.
bool ToggleEverySessionMute(const AudioSessionSet& set);

}  // namespace vn::scripting
