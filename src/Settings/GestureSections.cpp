/*
 * Converts gestures and gesture profiles between their records and TOML tables. Reading a gesture
 * goes from the outside in: the id first, then each example, each finger path and each point, and
 * what is left empty at one level is dropped at the level above. Problems go to the issue list and
 * reading carries on, so one damaged example does not cost the gesture. Only a missing id makes a
 * reader give up the whole entry.
 */
#include "Settings/GestureSections.h"

#include <optional>
#include <string>
#include <string_view>

#include "Settings/Settings.h"
#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

using PointList = std::vector<PatternPoint>;

// A coordinate is integer-like; its low 32 bits are kept, as the recogniser stores them.
std::optional<std::int32_t> Coordinate(const toml::node* node) {
    // Keeping the low 32 bits wraps large numbers instead of refusing them: 4294967295 becomes -1.
    const IntegerLike number = IntegerLikeValue(node);
    if (number.state != NumberState::Value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.value));
}

// The points of one `points` value. Elements that cannot be points at all are skipped silently; a point
// with an unreadable coordinate records issue 4 under `key` and is left out.
PointList ReadPoints(const toml::node* node, const IssueLocation& location, std::string_view key,
                     ConfigIssueList& issues) {
    PointList points;
    // A missing node and one that is not an array both give an empty list; the caller then reports
    // the example as unreadable.
    const toml::array* array = node ? node->as_array() : nullptr;
    if (!array) return points;
    for (const toml::node& element : *array) {
        const toml::array* pair = element.as_array();
        // Values after the second are ignored, so [3, 4, 9] reads as the point (3, 4), while [3]
        // is skipped.
        if (!pair || pair->size() < 2) continue;
        const auto x = Coordinate(pair->get(0));
        const auto y = Coordinate(pair->get(1));
        if (x && y) {
            points.push_back({*x, *y});
        } else {
            // One issue covers the point, even when both of its coordinates are unreadable.
            issues.emplace_back(location, ConfigIssueCode::UnreadableExample, key, std::string());
        }
    }
    return points;
}

// Calls visit for the tables of the array in file order; a missing array or an element of another
// type is passed over without an issue.
template <typename Visit>
void ForEachTableIn(const toml::table& table, std::string_view key, Visit visit) {
    const toml::array* array = FindArray(table, key);
    if (!array) return;
    for (const toml::node& element : *array)
        if (const toml::table* entry = element.as_table()) visit(*entry);
}

// Single strokes and finger paths share this shape: the points (1, 2) and (3, 4) become a table
// whose points value is [[1, 2], [3, 4]].
toml::table WritePoints(const PointList& points) {
    toml::array array;
    for (const PatternPoint& point : points)
        array.push_back(toml::array{std::int64_t{point.x}, std::int64_t{point.y}});
    toml::table table;
    table.insert_or_assign("points", std::move(array));
    return table;
}

// The id an entry is required to have; empty when missing or not a string.
std::string RequiredId(const toml::table& table) { return std::string(StringAt(table, "id").value_or("")); }

// The id stands in only when the name is missing or not a string; a name saved as empty text stays
// empty.
std::string NameOr(const toml::table& table, const std::string& id) {
    return std::string(StringAt(table, "name").value_or(id));
}

}  // namespace

// Both example arrays are written even when empty.
toml::table WriteGestureDefinition(const GestureDefinition& gesture) {
    toml::table table;
    table.insert_or_assign("id", gesture.id);
    table.insert_or_assign("name", gesture.name);
    toml::array single;
    for (const PointList& points : gesture.point_patterns) single.push_back(WritePoints(points));
    table.insert_or_assign("point_patterns", std::move(single));
    toml::array multi;
    for (const MultiPointPattern& pattern : gesture.multi_point_patterns) {
        toml::array paths;
        for (const PointList& path : pattern.finger_paths) paths.push_back(WritePoints(path));
        toml::table entry;
        entry.insert_or_assign("finger_paths", std::move(paths));
        multi.push_back(std::move(entry));
    }
    table.insert_or_assign("multi_point_patterns", std::move(multi));
    return table;
}

// The gesture is built in a local record and appended at the end, so an early return leaves
// settings.gestures untouched.
void ReadGestureDefinition(const toml::table& table, Settings& settings, ConfigIssueList& issues) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::Gesture;
    GestureDefinition gesture;
    gesture.id = RequiredId(table);
    if (gesture.id.empty()) {
        issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        return;
    }
    gesture.name = NameOr(table, gesture.id);
    // Set after the id check, so that the issues recorded from here on name the gesture they
    // belong to.
    location.item_id = gesture.id;

    // One bad point costs the point; an example is lost only when none of its points survives.
    constexpr std::string_view kSingle = "point_patterns";
    ForEachTableIn(table, kSingle, [&](const toml::table& pattern) {
        PointList points = ReadPoints(FindNode(pattern, "points"), location, kSingle, issues);
        if (points.empty()) {
            issues.emplace_back(location, ConfigIssueCode::UnreadableExample, kSingle, std::string());
            return;
        }
        gesture.point_patterns.push_back(std::move(points));
    });

    constexpr std::string_view kMulti = "multi_point_patterns";
    // Losses add up from the inside: an entry with one path whose only point has a bad coordinate
    // records three issues, for the point, the path and the example.
    ForEachTableIn(table, kMulti, [&](const toml::table& entry) {
        MultiPointPattern pattern;
        ForEachTableIn(entry, "finger_paths", [&](const toml::table& path) {
            PointList points = ReadPoints(FindNode(path, "points"), location, kMulti, issues);
            if (points.empty()) {
                issues.emplace_back(location, ConfigIssueCode::UnreadableExample, kMulti, std::string());
                return;
            }
            pattern.finger_paths.push_back(std::move(points));
        });
        if (pattern.finger_paths.empty()) {
            issues.emplace_back(location, ConfigIssueCode::UnreadableExample, kMulti, std::string());
            return;
        }
        gesture.multi_point_patterns.push_back(std::move(pattern));
    });

    // A gesture without examples is still kept, and the id is not compared with those already in
    // the list.
    settings.gestures.push_back(std::move(gesture));
}

toml::table WriteGestureProfile(const GestureProfile& profile) {
    toml::table table;
    table.insert_or_assign("id", profile.id);
    table.insert_or_assign("name", profile.name);
    return table;
}

// On false the profile has an empty id and its earlier name, so the record must not be used.
bool ReadGestureProfile(const toml::table& table, GestureProfile& profile, ConfigIssueList& issues) {
    profile.id = RequiredId(table);
    if (profile.id.empty()) {
        IssueLocation location;
        location.location_kind = IssueLocationKind::GestureProfile;
        issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        return false;
    }
    profile.name = NameOr(table, profile.id);
    return true;
}

}  // namespace vn::config
