/*
 * Finds the action that a hotkey or a plugin event triggers for a window. Both lookups go through
 * WalkGroups, which chooses the groups to look in and asks a search callback about each; the
 * callback offers matching triggers to a BestMatch, which settles rivalry between actions. The
 * results are pointers into the settings, so that snapshot has to outlive them. The remaining
 * functions derive from the same settings the combinations to register, the before and after
 * bodies and the modifier word of a run.
 */
#include "Input/Hotkeys/HotkeyLookup.h"

#include <algorithm>
#include <limits>

#include "Input/RunTriggeredAction.h"

namespace vn::input {
namespace {

// The trigger that applies among those offered in action and trigger order: within one action the first
// matching trigger stays; of the admitted actions, one for fewer profiles beats one for more (or all),
// an earlier one wins a tie.
class BestMatch {
public:
    explicit BestMatch(std::string_view activeProfileId) : profileId_(activeProfileId) {}
    void Offer(const config::Action& action, const config::Trigger& trigger) {
        // Comparing with the last action alone is enough because an action's triggers are offered
        // one after another. The address is remembered before the profile test, so a refused
        // action is not tested again for its next matching trigger.
        if (&action == lastAction_) return;
        lastAction_ = &action;
        if (!ActionAdmitted(action, profileId_)) return;
        // The strict comparison keeps the earlier action on a tie: with counts 3, 1, 1 the second
        // action stays. best_ is tested first because bestCount_ starts at 0, which no count could
        // beat.
        if (!best_ || ActionProfileCount(action) < bestCount_) {
            best_ = {&action, &trigger};
            bestCount_ = ActionProfileCount(action);
        }
    }
    ActionMatch Result() const { return best_; }

private:
    // A view, not a copy: the caller's profile id has to stay alive until the search is over.
    std::string_view profileId_;
    const config::Action* lastAction_ = nullptr;
    ActionMatch best_;
    std::size_t bestCount_ = 0;
};

template <typename Matches>
ActionMatch FindBest(const config::ApplicationGroup& group, config::TriggerType type, std::string_view activeProfileId,
                     Matches matches) {
    BestMatch best(activeProfileId);
    for (const config::Action& action : group.actions)
        for (const config::Trigger& trigger : action.triggers)
            // The integer match first: most actions fail it, and the profile test is dearer.
            if (trigger.type == type && matches(trigger)) best.Offer(action, trigger);
    return best.Result();
}

// The group walk shared by hotkeys and plugin events: the window's group, then the global group where
// the group bubbles up (or straight away when no group claims the window). `searchable` is the
// per-group enable flag of the trigger kind.
template <typename Search, typename Searchable>
TriggerHit WalkGroups(const ApplicationGroupIndex& index, WindowHandle window, const ActiveProfile& profile,
                      Searchable searchable, Search search) {
    const config::ApplicationGroup* group = index.FindGroup(window);
    // An ignored group ends the walk at once; its windows do not fall through to the global group.
    if (group && group->is_ignored) return {};
    // A group that is switched off for this trigger kind, or does not apply in the profile, is
    // only skipped: the bubbling test below still decides whether the global group may answer.
    if (group && searchable(*group) && index.AppliesInProfile(*group, profile.bit)) {
        if (const ActionMatch found = search(*group)) return {found.action, group, found.trigger};
    }
    // When the window's own group is the global one, it was already searched above, so the walk
    // stops. Without any group this test is passed and the global group is consulted regardless of
    // the bubbling settings.
    if (group && (group->is_global || index.Settings().general.disable_global_action_bubbling ||
                  !group->bubble_up_to_global))
        return {};
    const config::ApplicationGroup* global = index.GlobalGroup();
    if (!global) return {};
    // An ignored global group with ignore_only_when_fullscreen set still answers for windows that
    // are not full screen. The window query stands last, so it is made only when its answer
    // matters.
    if (global->is_ignored && (!global->ignore_only_when_fullscreen || index.IsWindowFullScreen(window))) return {};
    if (!searchable(*global) || !index.AppliesInProfile(*global, profile.bit)) return {};
    if (const ActionMatch found = search(*global)) return {found.action, global, found.trigger};
    return {};
}

}  // namespace

ActionMatch FindHotkeyTrigger(const config::ApplicationGroup& group, config::HotkeyMode mode, HotkeyKey key,
                              std::string_view activeProfileId) {
    return FindBest(group, config::TriggerType::Hotkey, activeProfileId, [&](const config::Trigger& trigger) {
        return trigger.hotkey.mode == mode && trigger.hotkey.key == key.virtualKey &&
               trigger.hotkey.modifiers == key.modifiers;
    });
}

TriggerHit FindHotkeyAction(const ApplicationGroupIndex& index, WindowHandle window, config::HotkeyMode mode,
                            HotkeyKey key, const ActiveProfile& profile) {
    return WalkGroups(
        index, window, profile, [](const config::ApplicationGroup& group) { return group.hotkeys_enabled; },
        [&](const config::ApplicationGroup& group) {
            const CompiledApplicationGroup* compiled = index.Compiled(group);
            // Without a compiled table the group's actions are walked directly, with the same
            // BestMatch rules and so the same winner.
            if (!compiled) return FindHotkeyTrigger(group, mode, key, profile.id);
            // The group's compiled table holds the same triggers in the same order.
            BestMatch best(profile.id);
            for (const HotkeyTriggerEntry& entry : compiled->hotkeyTriggers)
                if (entry.key == key.virtualKey && entry.modifiers == key.modifiers && entry.mode == mode)
                    best.Offer(*entry.action, *entry.trigger);
            return best.Result();
        });
}

ActionMatch FindPluginEventTrigger(const config::ApplicationGroup& group, std::string_view source,
                                   std::string_view event, std::string_view activeProfileId) {
    return FindBest(group, config::TriggerType::PluginEvent, activeProfileId, [&](const config::Trigger& trigger) {
        return trigger.plugin_source == source && trigger.plugin_event == event;
    });
}

TriggerHit FindPluginEventAction(const ApplicationGroupIndex& index, WindowHandle window, std::string_view source,
                                 std::string_view event, const ActiveProfile& profile) {
    return WalkGroups(
        index, window, profile, [](const config::ApplicationGroup&) { return true; },
        [&](const config::ApplicationGroup& group) { return FindPluginEventTrigger(group, source, event, profile.id); });
}

std::vector<HotkeyKey> CollectHotkeyTriggers(const config::Settings& settings, config::HotkeyMode mode) {
    std::vector<HotkeyKey> keys;
    for (const config::ApplicationGroup& group : settings.application_groups) {
        // Profile limits are not looked at here, so a collected combination can still find no
        // action when it is pressed under a given profile.
        if (!group.enabled || !group.hotkeys_enabled) continue;
        for (const config::Action& action : group.actions) {
            if (!action.enabled) continue;
            for (const config::Trigger& trigger : action.triggers) {
                if (trigger.type != config::TriggerType::Hotkey || trigger.hotkey.mode != mode || trigger.hotkey.key == 0)
                    continue;
                const HotkeyKey key{trigger.hotkey.key, trigger.hotkey.modifiers};
                // The linear search keeps the settings order, which a sort would lose. Two actions
                // on the same key and modifiers give one entry; which of them runs is decided at
                // lookup.
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
        }
    }
    return keys;
}

BeforeAfterBodies BodiesForGroup(const config::Settings& settings, const config::ApplicationGroup& group) {
    // The global group takes the global bodies directly; other groups have references of their
    // own, with the global actions passed along for resolving them.
    if (group.is_global)
        return {config::RunnableActionBody(settings.global_before_action),
                config::RunnableActionBody(settings.global_after_action)};
    return {config::ResolveGroupScriptBody(group.before, settings.global_before_action),
            config::ResolveGroupScriptBody(group.after, settings.global_after_action)};
}

std::uint32_t HotkeyModifierWord(const config::Trigger& trigger) {
    if (trigger.hotkey.modifier_handling != config::ModifierHandling::ReleaseAndRestore) return 0;
    // Ctrl (0x1) with Shift (0x2) gives 0x3, and with bit 16 set the word is 0x10003. For any
    // other handling the word is 0, so the modifiers are not passed on either.
    return kReleaseModifiersBit | trigger.hotkey.modifiers;
}

}  // namespace vn::input
