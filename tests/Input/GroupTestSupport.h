/*
 * Builds settings objects with just the fields a lookup reads, leaving the rest at their defaults.
 * Qualifiers go into groups, triggers into actions, and the finished groups into a settings
 * snapshot from which an index can be built.
 */
#pragma once
// Small builders for application groups, actions and triggers in the lookup tests.
#include <memory>
#include <string>
#include <vector>

#include "Settings/Settings.h"

namespace vn::input::fakes {

inline config::Qualifier Qualify(config::QualifierKind kind, config::MatchType type, std::string value,
                                 bool caseSensitive = false) {
    config::Qualifier q;
    q.kind = kind;
    q.match_type = type;
    q.value = std::move(value);
    q.case_sensitive = caseSensitive;
    return q;
}

// The id doubles as the name. Without qualifiers the group is bare, which GlobalGroup uses as its
// starting point.
inline config::ApplicationGroup Group(std::string id, std::vector<config::Qualifier> qualifiers = {}) {
    config::ApplicationGroup group;
    group.id = id;
    group.name = id;
    group.qualifiers = std::move(qualifiers);
    return group;
}

inline config::ApplicationGroup GlobalGroup() {
    config::ApplicationGroup group = Group("global");
    group.is_global = true;
    return group;
}

inline config::Trigger GestureTrigger(std::string gesture) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Gesture;
    trigger.gesture_id = std::move(gesture);
    return trigger;
}

inline config::Action MakeAction(std::string id, std::vector<config::Trigger> triggers) {
    config::Action action;
    action.id = id;
    action.name = id;
    action.triggers = std::move(triggers);
    return action;
}

// Returned as pointer to const, so the groups must be complete before this call; later changes
// need a new snapshot.
inline std::shared_ptr<const config::Settings> Snapshot(std::vector<config::ApplicationGroup> groups) {
    auto settings = std::make_shared<config::Settings>();
    settings->application_groups = std::move(groups);
    return settings;
}

}  // namespace vn::input::fakes
