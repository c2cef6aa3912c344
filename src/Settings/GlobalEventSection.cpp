/*
 * Converts one global event between its record and a TOML table, leaving the body to the action
 * section. Reading settles the kind first, because the location of later issues is derived from
 * it.
 */
#include "Settings/GlobalEventSection.h"

#include <cstdint>
#include <string>

#include "Settings/ActionSection.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {

toml::table WriteGlobalEvent(const GlobalEvent& event) {
    toml::table table;
    table.insert_or_assign("kind", std::string(GlobalEventKindName(event.kind)));
    table.insert_or_assign("enabled", event.enabled);
    table.insert_or_assign("consume_event", event.consume_event);
    // The 64-bit integer holds the whole unsigned 32-bit range, so no throttle turns negative.
    table.insert_or_assign("wheel_throttle_ms", static_cast<std::int64_t>(event.wheel_throttle_ms));
    table.insert_or_assign("script", WriteActionBody(event.body));
    return table;
}

// Returns nothing when the kind is unusable; other problems leave the event in place.
std::optional<GlobalEvent> ReadGlobalEvent(const toml::table& table, ConfigIssueList& issues) {
    IssueLocation unnamed;
    unnamed.location_kind = IssueLocationKind::GlobalEvent;
    const auto kindName = StringAt(table, "kind");
    // Missing and empty kinds are reported alike, without a text; an unknown kind is reported with
    // its text.
    if (!kindName || kindName->empty()) {
        issues.emplace_back(unnamed, ConfigIssueCode::MissingValueDropped, "kind", std::string());
        return std::nullopt;
    }
    const auto kind = ParseGlobalEventKind(*kindName);
    if (!kind) {
        issues.emplace_back(unnamed, ConfigIssueCode::InvalidEntryDropped, "kind", std::string(*kindName));
        return std::nullopt;
    }

    GlobalEvent event;
    event.kind = *kind;
    const IssueLocation location = GlobalEventLocation(*kind);
    ReadFlag(table, "enabled", event.enabled);
    ReadFlag(table, "consume_event", event.consume_event);
    // The default is passed as the fallback value.
    event.wheel_throttle_ms = ReadUInt32(table, "wheel_throttle_ms", event.wheel_throttle_ms, location, &issues);
    // Without a script table the event keeps its default body.
    if (const toml::table* script = FindTable(table, "script"))
        ReadActionBody(*script, event.body, issues, location.Child("script."));
    return event;
}

}  // namespace vn::config
