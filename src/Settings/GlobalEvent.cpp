/*
 * Builds the default list of global events, where an event's index equals its kind's number, and
 * derives from a kind the action name and issue location that identify its event.
 */
#include "Settings/GlobalEvent.h"

#include "Base/Text/Utf.h"

namespace vn::config {

void DefaultGlobalEvents(std::vector<GlobalEvent>& list) {
    list.clear();
    list.reserve(kGlobalEventKindCount);
    for (std::size_t kind = 0; kind < kGlobalEventKindCount; ++kind) {
        GlobalEvent event;
        // Relies on the kinds being numbered from 0 without gaps.
        event.kind = static_cast<GlobalEventKind>(kind);
        list.push_back(std::move(event));
    }
}

std::u16string GlobalEventActionName(GlobalEventKind kind) {
    return u"Global_Event_" + base::Utf8ToUtf16(GlobalEventKindName(kind));
}

IssueLocation GlobalEventLocation(GlobalEventKind kind) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::GlobalEvent;
    location.item_id = std::string(GlobalEventKindName(kind));
    return location;
}

}  // namespace vn::config
