/*
 * Finds the audio sessions that belong to one executable and reads or changes them as a group. The
 * search walks from the default playback device through its session manager and list, and collects
 * the volume controls of matching sessions in a set that also holds the COM apartment. The readers
 * turn that set into plain states, from which the highest volume and the common mute flag are
 * worked out. The setters act on the controls directly.
 */
#include "Builtins/Multimedia/AudioSessions.h"

#include <algorithm>

#include "Base/Text/OrdinalCase.h"
#include "Builtins/Multimedia/AudioEndpoints.h"

namespace vn::scripting {
namespace {

// Cuts after the last separator of either kind: for C:\Apps\chrome.exe that is index 7, leaving
// chrome.exe. A path without a separator is returned whole.
std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

// Whether the session belongs to the program; its volume control when it does.
std::unique_ptr<ISessionVolume> MatchingSessionVolume(IAudioSystem& system, ISessionControl& session,
                                                      std::u16string_view exeName) {
    AudioSessionActivity state{};
    if (!Succeeded(session.GetState(state)) || state == AudioSessionActivity::Expired) return nullptr;
    // S_FALSE answers "not the system sounds": only S_OK marks them.
    if (session.IsSystemSoundsSession() == kHrOk) return nullptr;
    std::uint32_t processId = 0;
    // A session of several processes answers a success code of its own; the id it gives still counts.
    if (!Succeeded(session.GetProcessId(processId)) || processId == 0) return nullptr;
    // An unreadable path comes back empty and counts as no match, so such a process is skipped
    // without ending the search.
    const std::u16string path = system.ProcessImagePath(processId);
    if (path.empty() || !base::EqualsOrdinalIgnoreCase(FileNamePart(path), exeName)) return nullptr;
    std::unique_ptr<ISessionVolume> volume;
    if (!Succeeded(session.QueryVolume(volume))) return nullptr;
    return volume;
}

}  // namespace

AudioSessionSet FindAudioSessionsOfExecutable(IAudioSystem& system, std::u16string_view exeName) {
    // The set takes the apartment before anything is opened, so even the early returns hand back a
    // set that owns it.
    AudioSessionSet set(system.EnterApartment());
    if (exeName.empty()) return set;
    const std::unique_ptr<IAudioDevice> device =
        GetDefaultAudioEndpoint(system, AudioFlow::Render, AudioRole::Multimedia);
    if (!device) return set;
    std::unique_ptr<ISessionManager> manager;
    if (!Succeeded(device->ActivateSessionManager(manager)) || !manager) return set;
    std::unique_ptr<ISessionList> list;
    if (!Succeeded(manager->GetSessionEnumerator(list)) || !list) return set;
    int count = 0;
    if (!Succeeded(list->GetCount(count))) return set;
    for (int index = 0; index < count; ++index) {
        std::unique_ptr<ISessionControl> session;
        // A session that cannot be opened is passed over; the remaining ones are still examined.
        if (!Succeeded(list->GetSession(index, session)) || !session) continue;
        if (std::unique_ptr<ISessionVolume> volume = MatchingSessionVolume(system, *session, exeName))
            set.Add(std::move(volume));
    }
    return set;
}

std::vector<AudioSessionState> ReadSessionStates(const AudioSessionSet& set) {
    std::vector<AudioSessionState> states;
    for (const auto& session : set.Sessions()) {
        AudioSessionState state;
        if (!Succeeded(session->GetVolume(state.volume))) continue;
        if (!Succeeded(session->GetMute(state.muted))) continue;
        states.push_back(state);
    }
    return states;
}

double HighestSessionVolume(const std::vector<AudioSessionState>& states) {
    // Starts below the 0 to 1 volume range, so -1.0 survives only when there are no states.
    double highest = -1.0;
    for (const AudioSessionState& state : states) highest = std::max(highest, static_cast<double>(state.volume));
    return highest;
}

bool AllSessionsMuted(const std::vector<AudioSessionState>& states) {
    return !states.empty() && std::all_of(states.begin(), states.end(), [](const auto& s) { return s.muted; });
}

bool SetEverySessionVolume(const AudioSessionSet& set, float level) {
    bool allSucceeded = !set.Empty();
    // The call stands on the left of && so that it runs even after an earlier failure; the other
    // way round, the first failure would stop the remaining sessions from being set.
    for (const auto& session : set.Sessions()) allSucceeded = Succeeded(session->SetVolume(level)) && allSucceeded;
    return allSucceeded;
}

bool SetEverySessionMute(const AudioSessionSet& set, bool muted) {
    bool allSucceeded = !set.Empty();
    for (const auto& session : set.Sessions()) allSucceeded = Succeeded(session->SetMute(muted)) && allSucceeded;
    return allSucceeded;
}

bool ToggleEverySessionMute(const AudioSessionSet& set) {
    const std::vector<AudioSessionState> states = ReadSessionStates(set);
    // The new flag is one for the whole group: with one session muted and one not, both end up
    // muted.
    const bool muted = !AllSessionsMuted(states);
    const bool setAll = SetEverySessionMute(set, muted);
    // Sessions whose state could not be read are still set, but make the answer false. With three
    // sessions, two read as muted and one unreadable, all three are told to unmute and 2 != 3
    // gives false.
    return setAll && states.size() == set.Sessions().size();
}

}  // namespace vn::scripting
