#pragma once
// The thirteen global events (mouse buttons and wheels anywhere, load, unload, hardware and foreground
// changes, the end of a stroke and a stroke without a match), each with its body.
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/Action.h"
#include "Settings/ConfigIssue.h"
#include "Settings/Enumerations.h"

namespace vn::config {

inline constexpr std::size_t kGlobalEventKindCount = 13;

struct GlobalEvent {
    GlobalEventKind kind = GlobalEventKind::MouseLeft;
    bool enabled = false;
    ActionBody body;
    bool consume_event = false;         // kinds 0-6: swallow the press or turn that raised the event
    std::uint32_t wheel_throttle_ms = 0;  // kinds 5 and 6: least time between two runs

    bool operator==(const GlobalEvent&) const = default;
};

// Makes `list` hold exactly the thirteen default events, kinds 0 to 12 in order, none enabled.
void DefaultGlobalEvents(std::vector<GlobalEvent>& list);

// "Global_Event_" and the kind's name: the action name a run of the event's body carries.
std::u16string GlobalEventActionName(GlobalEventKind kind);

// Issues of an event: location kind 12 with the kind's name as the item.
IssueLocation GlobalEventLocation(GlobalEventKind kind);

}  // namespace vn::config
