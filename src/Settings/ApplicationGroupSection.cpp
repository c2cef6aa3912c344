/*
 * Converts a whole application group to and from its TOML table, with its qualifiers, before and
 * after references, actions and exclusion zones. Reading settles the group id first, since issue
 * locations and comment pairing use it, then fills the plain settings and finally the lists in
 * array order. Missing keys generally leave the defaults of the structures in place, and bad
 * entries are reported while the rest of the group is still read. Comments are not part of the
 * group: the recorder collects them on reading, and the lookup hands them back on writing, which
 * works only if both follow the same action order.
 */
#include "Settings/ApplicationGroupSection.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Settings/ActionSection.h"
#include "Settings/ExclusionZoneSection.h"
#include "Settings/SchemaVersion.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

// Calls visit for each table in the array, in order. A missing array means no calls, and elements
// that are not tables are passed over without an issue.
template <typename Visit>
void ForEachTableIn(const toml::table& table, std::string_view key, Visit visit) {
    const toml::array* array = FindArray(table, key);
    if (!array) return;
    for (const toml::node& element : *array)
        if (const toml::table* entry = element.as_table()) visit(*entry);
}

// A boolean is no time-out: it is reported rather than read as 0 or 1.
void ReadCancelTimeout(const toml::table& table, ApplicationGroup& group, const IssueLocation& location,
                       ConfigIssueList& issues) {
    constexpr std::string_view kKey = "cancel_timeout_ms";
    const toml::node* node = FindNode(table, kKey);
    if (!node) return;
    if (const auto* flag = node->as_boolean()) {
        issues.emplace_back(location, ConfigIssueCode::InvalidValue, kKey, flag->get() ? "true" : "false");
        return;
    }
    const IntegerLike number = IntegerLikeValue(node);
    switch (number.state) {
        // With no number to take, the time-out stays unset and nothing is reported.
        case NumberState::None: return;
        case NumberState::Unusable:
            issues.emplace_back(location, ConfigIssueCode::InvalidValue, kKey, number.text);
            return;
        case NumberState::Value:
            group.cancel_timeout_ms = NarrowToUInt32(number.value, group.cancel_timeout_ms, kKey, location, &issues);
            return;
    }
}

void ReadRegionLayout(const toml::table& table, RegionLayout& layout, const IssueLocation& location,
                      ConfigIssueList& issues) {
    ReadFlag(table, "enabled", layout.enabled);
    layout.rows = ReadPositiveByte(table, "rows", layout.rows, location, &issues);
    layout.cols = ReadPositiveByte(table, "cols", layout.cols, location, &issues);
}

toml::table WriteRegionLayout(const RegionLayout& layout) {
    toml::table table;
    table.insert_or_assign("enabled", layout.enabled);
    // TOML integers are signed 64-bit numbers, so the byte is widened before it is stored.
    table.insert_or_assign("rows", static_cast<std::int64_t>(layout.rows));
    table.insert_or_assign("cols", static_cast<std::int64_t>(layout.cols));
    return table;
}

}  // namespace

toml::table WriteQualifier(const Qualifier& qualifier) {
    toml::table table;
    // Enumerations are stored by name, and ReadQualifier parses the same names back.
    table.insert_or_assign("kind", std::string(QualifierKindName(qualifier.kind)));
    table.insert_or_assign("match_type", std::string(MatchTypeName(qualifier.match_type)));
    table.insert_or_assign("value", qualifier.value);
    table.insert_or_assign("case_sensitive", qualifier.case_sensitive);
    return table;
}

// Returns false when the qualifier must be dropped, after recording why. The qualifier may be
// partly filled by then, so the caller must not keep it.
bool ReadQualifier(const toml::table& table, Qualifier& qualifier, ConfigIssueList& issues,
                   const IssueLocation& groupLocation) {
    const IssueLocation location = groupLocation.Child("qualifiers.");
    // A missing kind keeps the default, but an unknown name drops the entry: falling back to the
    // default there would make the qualifier match by something other than what was written. The
    // match type below follows the same rule.
    if (const auto kindName = StringAt(table, "kind")) {
        const auto kind = ParseQualifierKind(*kindName);
        if (!kind) {
            issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "kind", std::string(*kindName));
            return false;
        }
        qualifier.kind = *kind;
    }
    if (const auto matchName = StringAt(table, "match_type")) {
        const auto match = ParseMatchType(*matchName);
        if (!match) {
            issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "match_type", std::string(*matchName));
            return false;
        }
        qualifier.match_type = *match;
    }
    ReadText(table, "value", qualifier.value);
    // A missing value and an empty one are treated alike, so no qualifier with an empty text gets
    // through.
    if (qualifier.value.empty()) {
        issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "value", std::string());
        return false;
    }
    ReadFlag(table, "case_sensitive", qualifier.case_sensitive);
    return true;
}

toml::table WriteScriptReference(const ScriptReference& reference) {
    toml::table table;
    table.insert_or_assign("mode", std::string(ScriptReferenceModeName(reference.mode)));
    // The body is written whatever the mode, so a group set to inherited or none still keeps its
    // own text across a save.
    table.insert_or_assign("script", WriteActionBody(reference.body));
    return table;
}

void ReadScriptReference(const toml::table& table, ScriptReference& reference, ConfigIssueList& issues,
                         const IssueLocation& location) {
    ReadEnumValue(table, "mode", reference.mode, ParseScriptReferenceMode, location, issues, nullptr);
    // Read whatever the mode, to match the writer. Without a script table the body stays as the
    // caller gave it.
    if (const toml::table* script = FindTable(table, "script"))
        ReadActionBody(*script, reference.body, issues, location.Child("script."));
}

toml::table WriteApplicationGroup(const ApplicationGroup& group, ActionCommentLookup& comments) {
    toml::table table;
    table.insert_or_assign("id", group.id);
    table.insert_or_assign("name", group.name);
    table.insert_or_assign("enabled", group.enabled);
    table.insert_or_assign("qualifier_match_mode", std::string(QualifierMatchModeName(group.qualifier_match_mode)));
    table.insert_or_assign("is_global", group.is_global);
    table.insert_or_assign("bubble_up_to_global", group.bubble_up_to_global);
    table.insert_or_assign("is_ignored", group.is_ignored);
    table.insert_or_assign("ignore_only_when_fullscreen", group.ignore_only_when_fullscreen);
    table.insert_or_assign("gestures_enabled", group.gestures_enabled);
    table.insert_or_assign("hotkeys_enabled", group.hotkeys_enabled);
    table.insert_or_assign("mouse_buttons_draw", group.mouse_buttons_draw);
    toml::array profiles;
    for (const std::string& profile : group.profile_ids) profiles.push_back(profile);
    table.insert_or_assign("profile_ids", std::move(profiles));
    table.insert_or_assign("auto_disable_while_focused", group.auto_disable_while_focused);
    // The key is left out when unset, because writing 0 would turn "use the general time-out" into
    // a value of the group's own.
    if (group.cancel_timeout_ms)
        table.insert_or_assign("cancel_timeout_ms", static_cast<std::int64_t>(*group.cancel_timeout_ms));
    table.insert_or_assign("region_layout", WriteRegionLayout(group.region_layout));
    table.insert_or_assign("before", WriteScriptReference(group.before));
    table.insert_or_assign("after", WriteScriptReference(group.after));

    toml::array qualifiers;
    for (const Qualifier& qualifier : group.qualifiers) qualifiers.push_back(WriteQualifier(qualifier));
    table.insert_or_assign("qualifiers", std::move(qualifiers));

    toml::array actions;
    for (const Action& action : group.actions) {
        toml::table entry = WriteAction(action);
        // Must be called exactly once for each action, in list order, even when no comment is
        // expected. With two actions of id "a" where only the second is commented, the entries are
        // "" and "x": the first call gives an empty text and the second gives "x".
        const std::string_view comment = comments.Next(group.id, action.id);
        if (!comment.empty()) entry.insert_or_assign("comments", std::string(comment));
        // The entry is moved away here, so the comment has to be in it before this call.
        AddSchemaVersion(actions, std::move(entry));
    }
    table.insert_or_assign("actions", std::move(actions));

    toml::array zones;
    for (const ExclusionZone& zone : group.exclusion_zones) zones.push_back(WriteExclusionZone(zone));
    table.insert_or_assign("exclusion_zones", std::move(zones));
    return table;
}

bool ReadApplicationGroup(const toml::table& table, ApplicationGroup& group, ActionCommentRecorder& comments,
                          ConfigIssueList& issues) {
    ReadText(table, "id", group.id);
    // No issue is recorded for a group without an id; the false result is all that tells the
    // caller. Nothing has been passed to the comment recorder at this point.
    if (group.id.empty()) return false;
    // The id serves as the name unless the table gives one.
    group.name = group.id;
    ReadText(table, "name", group.name);
    ReadFlag(table, "enabled", group.enabled);

    IssueLocation location;
    location.location_kind = IssueLocationKind::ApplicationGroup;
    location.owner_id = group.id;

    ReadEnumValue(table, "qualifier_match_mode", group.qualifier_match_mode, ParseQualifierMatchMode, location, issues,
                  nullptr);
    ReadFlag(table, "is_global", group.is_global);
    ReadFlag(table, "bubble_up_to_global", group.bubble_up_to_global);
    ReadFlag(table, "is_ignored", group.is_ignored);
    ReadFlag(table, "ignore_only_when_fullscreen", group.ignore_only_when_fullscreen);
    ReadFlag(table, "gestures_enabled", group.gestures_enabled);
    ReadFlag(table, "hotkeys_enabled", group.hotkeys_enabled);
    ReadFlag(table, "mouse_buttons_draw", group.mouse_buttons_draw);

    // The list is emptied even when the key is missing, so profiles already in the caller's group
    // do not survive. An empty list then means every profile.
    group.profile_ids.clear();
    if (const toml::array* profiles = FindArray(table, "profile_ids")) {
        for (const toml::node& element : *profiles)
            if (const auto text = StringValue(&element)) group.profile_ids.emplace_back(*text);
    }
    ReadFlag(table, "auto_disable_while_focused", group.auto_disable_while_focused);
    ReadCancelTimeout(table, group, location, issues);

    if (const toml::table* layout = FindTable(table, "region_layout"))
        ReadRegionLayout(*layout, group.region_layout, location.Child("region_layout."), issues);
    // The child location carries the "before." prefix, so that issues found in the nested tables
    // can be told apart from those under "after.".
    if (const toml::table* before = FindTable(table, "before"))
        ReadScriptReference(*before, group.before, issues, location.Child("before."));
    if (const toml::table* after = FindTable(table, "after"))
        ReadScriptReference(*after, group.after, issues, location.Child("after."));

    ForEachTableIn(table, "qualifiers", [&](const toml::table& entry) {
        Qualifier qualifier;
        // Each entry starts from a default Qualifier, and only accepted ones join the list, in
        // their written order.
        if (ReadQualifier(entry, qualifier, issues, location)) group.qualifiers.push_back(std::move(qualifier));
    });
    // ReadAction takes the group's id for its issue locations and for the comment pairs, so the id
    // must be set before this. It appends to the group itself, which is why the whole group is
    // passed.
    ForEachTableIn(table, "actions",
                   [&](const toml::table& entry) { ReadAction(entry, group, comments, issues); });
    ForEachTableIn(table, "exclusion_zones", [&](const toml::table& entry) {
        // Zones are numbered by the tables read, from 1.
        IssueLocation zoneLocation;
        zoneLocation.location_kind = IssueLocationKind::ExclusionZone;
        zoneLocation.owner_id = group.id;
        // The number comes from the zones stored so far: with two in the list, the next is "3". It
        // stays correct because every table read is appended below, whatever issues it raised.
        // Array elements that are not tables do not use up a number.
        zoneLocation.item_id = std::to_string(group.exclusion_zones.size() + 1);
        ExclusionZone zone;
        ReadExclusionZone(entry, zone, issues, zoneLocation);
        group.exclusion_zones.push_back(std::move(zone));
    });
    return true;
}

}  // namespace vn::config
