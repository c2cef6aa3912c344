/*
 * Converts exclusion zones to TOML tables and back, singly or as a list. The writer puts out the
 * full set of keys, while the reader takes whatever subset it finds and leaves the other fields as
 * they came in. The list functions wrap the single-zone ones; reading a list also numbers the
 * zones, so that an issue found deep in a value reader can name its zone.
 */
#include "Settings/ExclusionZoneSection.h"

#include <cstdint>
#include <string>

#include "Settings/ButtonList.h"
#include "Settings/Enumerations.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

// A zone table may hold any subset of its keys: no key is missing in a way that asks for a rewrite.
template <typename T>
void ReadZoneName(const toml::table& table, std::string_view key, T& field, std::optional<T> (*parse)(std::string_view),
                  const IssueLocation& location, ConfigIssueList& issues) {
    ReadEnumValue(table, key, field, parse, location, issues, nullptr);
}

void ReadEdge(const toml::table& table, std::string_view key, std::int32_t& field, const IssueLocation& location,
              ConfigIssueList& issues) {
    // The limits are the whole range of the field type, so negative edges such as -1920 are
    // ordinary values.
    field = ReadInt32InRange(table, key, field, INT32_MIN, INT32_MAX, location, &issues);
}

}  // namespace

toml::table WriteExclusionZone(const ExclusionZone& zone) {
    toml::table table;
    table.insert_or_assign("description", zone.description);
    table.insert_or_assign("active", zone.active);
    // TOML integers are signed 64-bit in toml++, so the edges are widened before they go in.
    table.insert_or_assign("left", static_cast<std::int64_t>(zone.left));
    table.insert_or_assign("top", static_cast<std::int64_t>(zone.top));
    table.insert_or_assign("right", static_cast<std::int64_t>(zone.right));
    table.insert_or_assign("bottom", static_cast<std::int64_t>(zone.bottom));
    table.insert_or_assign("anchor", std::string(ZoneAnchorName(zone.anchor)));
    table.insert_or_assign("left_mode", std::string(ZoneEdgeModeName(zone.left_mode)));
    table.insert_or_assign("top_mode", std::string(ZoneEdgeModeName(zone.top_mode)));
    table.insert_or_assign("width_mode", std::string(ZoneSizeModeName(zone.width_mode)));
    table.insert_or_assign("height_mode", std::string(ZoneSizeModeName(zone.height_mode)));
    table.insert_or_assign("vertical_wheel", zone.vertical_wheel);
    table.insert_or_assign("horizontal_wheel", zone.horizontal_wheel);
    table.insert_or_assign("buttons", WriteButtonList(zone.buttons));
    return table;
}

void ReadExclusionZone(const toml::table& table, ExclusionZone& zone, ConfigIssueList& issues,
                       const IssueLocation& location) {
    ReadText(table, "description", zone.description);
    ReadFlag(table, "active", zone.active);
    ReadEdge(table, "left", zone.left, location, issues);
    ReadEdge(table, "top", zone.top, location, issues);
    ReadEdge(table, "right", zone.right, location, issues);
    ReadEdge(table, "bottom", zone.bottom, location, issues);
    ReadZoneName(table, "anchor", zone.anchor, ParseZoneAnchor, location, issues);
    ReadZoneName(table, "left_mode", zone.left_mode, ParseZoneEdgeMode, location, issues);
    ReadZoneName(table, "top_mode", zone.top_mode, ParseZoneEdgeMode, location, issues);
    ReadZoneName(table, "width_mode", zone.width_mode, ParseZoneSizeMode, location, issues);
    ReadZoneName(table, "height_mode", zone.height_mode, ParseZoneSizeMode, location, issues);
    ReadFlag(table, "vertical_wheel", zone.vertical_wheel);
    ReadFlag(table, "horizontal_wheel", zone.horizontal_wheel);
    // The array is passed on without a null check, unlike in GeneralReader::Buttons, so
    // ReadButtonList has to cope with a zone that has no buttons array.
    zone.buttons = ReadButtonList(FindArray(table, "buttons"), zone.buttons, issues, location, "buttons", true);
}

toml::array WriteExclusionZoneList(const std::vector<ExclusionZone>& zones) {
    toml::array array;
    for (const ExclusionZone& zone : zones) array.push_back(WriteExclusionZone(zone));
    return array;
}

void ReadExclusionZoneList(const toml::array& array, std::string_view ownerId, std::vector<ExclusionZone>& zones,
                           ConfigIssueList& issues) {
    // One location serves the whole loop: kind and owner stay fixed and only item_id changes from
    // table to table.
    IssueLocation location;
    location.location_kind = IssueLocationKind::ExclusionZone;
    location.owner_id = std::string(ownerId);
    std::size_t number = 0;
    for (const toml::node& element : array) {
        const toml::table* table = element.as_table();
        if (!table) continue;
        // Counted after the table check: for the elements table, 5, table the ids are "1" and "2",
        // not "1" and "3".
        location.item_id = std::to_string(++number);
        // Must be a new zone on each pass. Keys absent from a table then get the defaults of
        // ExclusionZone, such as active being true, and not the values of the zone before.
        ExclusionZone zone;
        ReadExclusionZone(*table, zone, issues, location);
        zones.push_back(std::move(zone));
    }
}

}  // namespace vn::config
