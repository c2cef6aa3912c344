#pragma once
// What plugins that listen to action runs are told: a token per run, what kind of trigger started it
// (an event code, with the window it aimed at), and how it ended.
//
// Thread: any (pure functions; the token counter is atomic).
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Settings/TriggerContext.h"

namespace vn::app {

// The event codes a run is reported under (8 is never produced).
enum class ActionRunEventCode : std::uint8_t {
    Gesture = 0,
    Hotkey = 1,
    TextExpansion = 2,
    MouseButton = 3,
    Wheel = 4,
    ButtonChord = 5,
    ButtonSequence = 6,
    GlobalEvent = 7,
    FolderWatch = 9,
    SerialMonitor = 10,
    PluginEvent = 11,
    Other = 12,
};

struct ActionRunEvent {
    ActionRunEventCode code = ActionRunEventCode::Other;
    std::uint64_t window = 0;

    bool operator==(const ActionRunEvent&) const = default;
};

// A run whose action name begins with "Global_Event_" (case-sensitive) is a global event's, unless its
// trigger says what it is.
ActionRunEvent ClassifyActionRun(const config::TriggerContext& trigger);

// The next token of the counter: 1 after 0, and never 0 (a wrap skips it).
std::uint32_t TakeRunToken(std::atomic<std::uint32_t>& counter) noexcept;

// 0 ok and 2 stopped pass through; every other outcome is a failure, 1.
std::uint8_t ActionRunOutcomeCode(std::uint8_t outcome) noexcept;

// ActionStarted: each name cut to at most 256 bytes on a whole character.
std::vector<std::uint8_t> BuildActionStartedMessage(std::uint32_t token, const ActionRunEvent& event,
                                                    std::string_view actionNameUtf8, std::string_view groupNameUtf8);
std::vector<std::uint8_t> BuildActionFinishedMessage(std::uint32_t token, std::uint8_t outcome);

}  // namespace vn::app
