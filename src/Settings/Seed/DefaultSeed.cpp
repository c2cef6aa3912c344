#include "Settings/Seed/DefaultSeed.h"

#include <algorithm>

#include "Settings/Seed/SeedTables.h"

namespace vn::config {
namespace {

// True at the first action, groups and actions in list order, that `accept` takes. Only the actions of
// application groups are visited.
template <typename Predicate>
bool AnyAction(const Settings& settings, Predicate&& accept) {
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions)
            if (accept(action)) return true;
    return false;
}

template <typename Predicate>
bool AnyTrigger(const Settings& settings, Predicate&& accept) {
    return AnyAction(settings, [&](const Action& action) {
        return std::any_of(action.triggers.begin(), action.triggers.end(), accept);
    });
}

bool HasGesture(const Settings& settings, std::string_view id) {
    return std::any_of(settings.gestures.begin(), settings.gestures.end(),
                       [&](const GestureDefinition& gesture) { return gesture.id == id; });
}

// True when the trigger must not be added: it would take a key combination or abbreviation that the
// user's triggers already have, or it names a gesture the record does not define.
bool TriggerConflicts(const Settings& settings, const Trigger& candidate) {
    switch (candidate.type) {
        case TriggerType::Hotkey:
            // Mode, consumption and release handling do not matter: the same keys would fire both.
            return AnyTrigger(settings, [&](const Trigger& other) {
                return other.type == TriggerType::Hotkey && other.hotkey.modifiers == candidate.hotkey.modifiers &&
                       other.hotkey.key == candidate.hotkey.key;
            });
        case TriggerType::Gesture: return !HasGesture(settings, candidate.gesture_id);
        case TriggerType::TextExpansion:
            if (candidate.text_expansion.pattern.empty()) return true;
            return AnyTrigger(settings, [&](const Trigger& other) {
                return other.type == TriggerType::TextExpansion &&
                       other.text_expansion.pattern == candidate.text_expansion.pattern;
            });
        case TriggerType::MouseSequence:
        case TriggerType::Wheel:
        case TriggerType::Chord:
        case TriggerType::PluginEvent: return false;
    }
    return false;
}

// The group that receives items for `id`: for the global group's id the first group flagged global,
// whatever its id; otherwise the first group with exactly that id. Null when there is none.
ApplicationGroup* FindSeedGroup(Settings& settings, std::string_view id) {
    auto& groups = settings.application_groups;
    const auto found =
        id == kSeedGlobalGroupId
            ? std::find_if(groups.begin(), groups.end(), [](const ApplicationGroup& g) { return g.is_global; })
            : std::find_if(groups.begin(), groups.end(), [&](const ApplicationGroup& g) { return g.id == id; });
    return found == groups.end() ? nullptr : &*found;
}

std::size_t AddGestures(Settings& settings, std::uint32_t seedVersion, const SeedTextSource& text) {
    std::size_t added = 0;
    for (const SeedGestureEntry& entry : SeedGestureShapes()) {
        if (entry.version <= seedVersion || HasGesture(settings, entry.id)) continue;
        GestureDefinition gesture;
        gesture.id = std::string(entry.id);
        gesture.name = text(entry.name);
        gesture.point_patterns = entry.point_patterns;
        settings.gestures.push_back(std::move(gesture));
        ++added;
    }
    return added;
}

std::size_t AddGroups(Settings& settings, std::uint32_t seedVersion, const SeedTextSource& text) {
    std::size_t added = 0;
    for (const SeedGroupEntry& entry : SeedApplicationGroups()) {
        if (entry.version <= seedVersion || FindSeedGroup(settings, entry.id)) continue;
        ApplicationGroup group;  // a new group's defaults: enabled, bubbling, gestures, hotkeys and drawing on
        group.id = std::string(entry.id);
        group.name = text(entry.name);
        group.qualifiers = entry.qualifiers;
        group.qualifier_match_mode =
            entry.qualifier_match_mode == 1 ? QualifierMatchMode::Any : QualifierMatchMode::All;
        group.is_global = entry.is_global;
        group.is_ignored = entry.is_ignored;
        settings.application_groups.push_back(std::move(group));
        ++added;
    }
    return added;
}

std::size_t AddActions(Settings& settings, std::uint32_t seedVersion, const SeedTextSource& text) {
    const std::string category = text(DefaultSeedText::ActionCategoryExamples);
    std::size_t added = 0;
    for (const SeedActionEntry& entry : SeedActions()) {
        if (entry.version <= seedVersion) continue;
        if (AnyAction(settings, [&](const Action& action) { return action.id == entry.id; })) continue;
        std::vector<Trigger> kept;
        for (const Trigger& seedTrigger : entry.triggers) {
            Trigger trigger = seedTrigger;
            if (trigger.type == TriggerType::TextExpansion)
                trigger.text_expansion.pattern = text(DefaultSeedText::ShrugAbbreviation);
            if (!TriggerConflicts(settings, trigger)) kept.push_back(std::move(trigger));
        }
        if (kept.empty()) continue;
        ApplicationGroup* group = FindSeedGroup(settings, entry.group_id);
        if (!group) continue;
        Action action;
        action.id = std::string(entry.id);
        action.name = text(entry.name);
        action.category = category;
        action.enabled = true;
        action.triggers = std::move(kept);
        if (!entry.steps.empty()) action.body = MakeActionBody("steps", entry.steps);
        group->actions.push_back(std::move(action));
        ++added;
    }
    return added;
}

}  // namespace

std::size_t ApplyDefaultSeed(Settings& settings, std::uint32_t seedVersion, const SeedTextSource& text) {
    // Each phase sees what the earlier ones added: the actions' gesture triggers need the gestures.
    std::size_t added = AddGestures(settings, seedVersion, text);
    added += AddGroups(settings, seedVersion, text);
    added += AddActions(settings, seedVersion, text);
    settings.general.seed_version = kCurrentSeedVersion;
    return added;
}

}  // namespace vn::config
