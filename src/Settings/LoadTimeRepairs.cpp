/*
 * Repairs a settings record in place and logs each change as an issue. Discarding a group is the
 * most involved repair, because action comments live in a flat list of their own, paired with
 * actions by ids and by order; the comments to drop are therefore worked out while every group is
 * still in place. The profile repair gathers the known ids once and filters each group's and
 * action's list against them. The event repair compares each consuming mouse-button event with the
 * draw buttons.
 */
#include "Settings/LoadTimeRepairs.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "Settings/ActionComments.h"

namespace vn::config {

IssueLocation GroupLocation(const ApplicationGroup& group) {
    return IssueLocation{IssueLocationKind::ApplicationGroup, group.id, {}, {}};
}

IssueLocation ActionLocation(const ApplicationGroup& group, const Action& action) {
    return IssueLocation{IssueLocationKind::Action, group.id, action.id, {}};
}

namespace {

// Comments are paired with actions by (group id, action id) and by order through the groups. Marks the
// entries that belong to the actions of the groups flagged in `removed`.
std::vector<bool> CommentsOfRemovedGroups(const Settings& settings, const std::vector<bool>& removed) {
    // Each key maps to its comment positions in list order, so the nth action with a key owns the
    // nth position. If two groups share an id and an action id, and their comments sit at 3 and 7,
    // removing the second group marks only 7.
    std::map<detail::CommentKey, std::vector<std::size_t>, detail::CommentKeyLess> entries;
    for (std::size_t index = 0; index < settings.action_comments.size(); ++index) {
        const ActionComment& comment = settings.action_comments[index];
        entries[{comment.group_id, comment.action_id}].push_back(index);
    }
    std::vector<bool> marked(settings.action_comments.size(), false);
    std::map<detail::CommentKey, std::size_t, detail::CommentKeyLess> seen;
    for (std::size_t g = 0; g < settings.application_groups.size(); ++g) {
        const ApplicationGroup& group = settings.application_groups[g];
        for (const Action& action : group.actions) {
            // Counted before the test for removal, so that actions of kept groups use up their
            // ordinals too. Otherwise a removed group's action could claim the comment of an
            // earlier, kept one with the same key.
            const std::size_t ordinal = seen[{group.id, action.id}]++;
            if (!removed[g]) continue;
            const auto found = entries.find(std::pair<std::string_view, std::string_view>(group.id, action.id));
            // There may be fewer comments than actions with this key; an action past the last one
            // marks nothing.
            if (found != entries.end() && ordinal < found->second.size()) marked[found->second[ordinal]] = true;
        }
    }
    return marked;
}

// Removes the ids no profile has; returns whether any went.
bool CleanProfileList(std::vector<std::string>& ids, const std::vector<const std::string*>& known) {
    const auto stale = [&known](const std::string& id) {
        // With no profiles at all none_of is true for every id, so the whole list is cleared.
        return std::none_of(known.begin(), known.end(), [&id](const std::string* profile) { return *profile == id; });
    };
    // The ids that stay keep their order, and an unchanged end means nothing was stale.
    const auto end = std::remove_if(ids.begin(), ids.end(), stale);
    if (end == ids.end()) return false;
    ids.erase(end, ids.end());
    return true;
}

}  // namespace

bool DiscardExtraGlobalGroups(Settings& settings, ConfigIssueList& issues) {
    auto& groups = settings.application_groups;
    std::vector<bool> removed(groups.size(), false);
    bool globalSeen = false;
    bool any = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].is_global) continue;
        if (!globalSeen) {
            globalSeen = true;
            continue;
        }
        // Recorded while the group is still whole, since the location is built from its id and the
        // compaction below moves groups about.
        issues.emplace_back(GroupLocation(groups[g]), ConfigIssueCode::SecondGlobalGroup, "is_global", std::string());
        removed[g] = true;
        any = true;
    }
    if (!any) return false;

    // Must run before either list is compacted: the flags in `removed` are indexed by the original
    // group positions, and the ordinals need the actions of all groups.
    const std::vector<bool> commentGone = CommentsOfRemovedGroups(settings, removed);
    std::size_t keep = 0;
    for (std::size_t index = 0; index < settings.action_comments.size(); ++index)
        if (!commentGone[index]) {
            // Survivors slide down over the gaps in order: with only entry 1 of three gone, entry
            // 2 moves to slot 1 and the list shrinks to two. The test avoids moving an entry onto
            // itself.
            if (keep != index) settings.action_comments[keep] = std::move(settings.action_comments[index]);
            ++keep;
        }
    settings.action_comments.resize(keep);
    DropUnneededPlaceholders(settings.action_comments);

    keep = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (!removed[g]) {
            if (keep != g) groups[keep] = std::move(groups[g]);
            ++keep;
        }
    groups.resize(keep);
    return true;
}

bool RemoveStaleProfileIds(Settings& settings, ConfigIssueList& issues, std::vector<std::string>& cleaned) {
    // Pointers into the profiles' own ids, which stay valid because nothing here changes
    // gesture_profiles.
    std::vector<const std::string*> known;
    known.reserve(settings.gesture_profiles.size());
    for (const GestureProfile& profile : settings.gesture_profiles) known.push_back(&profile.id);

    for (ApplicationGroup& group : settings.application_groups) {
        const std::string groupPath = "application_groups['" + group.id + "']";
        if (CleanProfileList(group.profile_ids, known)) {
            // The count is taken after the cleaning: two ids with one stale give "1". A "0" means
            // the list is now empty, which ProfilesOverlap treats as all profiles.
            issues.emplace_back(GroupLocation(group), ConfigIssueCode::ProfilesRemoved, "profile_ids",
                                std::to_string(group.profile_ids.size()));
            cleaned.push_back(groupPath);
        }
        for (Action& action : group.actions) {
            if (!CleanProfileList(action.profile_ids, known)) continue;
            issues.emplace_back(ActionLocation(group, action), ConfigIssueCode::ProfilesRemoved, "profile_ids",
                                std::to_string(action.profile_ids.size()));
            cleaned.push_back(groupPath + ".actions['" + action.id + "']");
        }
    }
    // The answer covers whatever `cleaned` already held, so a caller that wants to know about this
    // run alone must pass an empty list, as RunLoadTimePasses does.
    return !cleaned.empty();
}

void ForceConsumeEventOff(Settings& settings, ConfigIssueList& issues) {
    const auto& drawButtons = settings.general.draw_buttons;
    for (GlobalEvent& event : settings.global_events) {
        if (!event.consume_event) continue;
        std::optional<ButtonNumber> button;
        // Kinds that stand for no mouse button leave `button` empty and are skipped by the test
        // below.
        switch (event.kind) {
            case GlobalEventKind::MouseLeft: button = kButtonLeft; break;
            case GlobalEventKind::MouseMiddle: button = kButtonMiddle; break;
            case GlobalEventKind::MouseRight: button = kButtonRight; break;
            case GlobalEventKind::MouseX1: button = kButtonX1; break;
            case GlobalEventKind::MouseX2: button = kButtonX2; break;
            case GlobalEventKind::WheelVertical:
            case GlobalEventKind::WheelHorizontal:
            case GlobalEventKind::Load:
            case GlobalEventKind::Unload:
            case GlobalEventKind::HardwareChanged:
            case GlobalEventKind::ForegroundChanged:
            case GlobalEventKind::Release:
            case GlobalEventKind::NoMatch: break;
        }
        // The empty case is tested first because `*button` may only be read when a button was set.
        // A consuming MouseRight event is switched off only if kButtonRight is among the draw
        // buttons.
        if (!button || std::find(drawButtons.begin(), drawButtons.end(), *button) == drawButtons.end()) continue;
        event.consume_event = false;
        issues.emplace_back(GlobalEventLocation(event.kind), ConfigIssueCode::ConsumeEventTurnedOff, "consume_event",
                            std::string());
    }
}

}  // namespace vn::config
