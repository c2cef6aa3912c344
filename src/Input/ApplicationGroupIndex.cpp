/*
 * Turns a settings snapshot into groups that can be matched against a window, and answers which
 * group a window falls in. Build numbers the gesture profiles, compiles the enabled groups and
 * moves ignored ones to the front; the lookups are const and rely on that order. A lookup resolves
 * the window to its root, wraps it in one WindowFacts and hands that through FindCompiled, Matches
 * and MatchQualifier. The global group is kept apart from the list and consulted when no group
 * claims the window or when a group lets gestures bubble up.
 */
#include "Input/ApplicationGroupIndex.h"

#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Input/CaseFoldInvariant.h"
#include "Settings/QualifierPattern.h"

namespace vn::input {

// The provider is kept as a bare pointer, so it must outlive the index. Null settings are replaced
// by a default snapshot, which lets every later step dereference settings_ without a check.
std::shared_ptr<const ApplicationGroupIndex> ApplicationGroupIndex::Build(std::shared_ptr<const config::Settings> settings,
                                                                          std::function<void()> regexTooComplex,
                                                                          bool cacheEnabled,
                                                                          const IWindowFactsProvider& provider) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<ApplicationGroupIndex> index(new ApplicationGroupIndex());
    if (!settings) settings = std::make_shared<const config::Settings>();
    // Stored before anything is compiled, because the compiled records hold plain pointers into
    // this snapshot.
    index->settings_ = std::move(settings);
    index->provider_ = &provider;
    const config::Settings& source = *index->settings_;

    // Must run before any Compile call, which reads these bits through ProfileBit. The bit follows
    // the position, so the third profile gets 1 << 2 = 4. Of duplicate ids the first keeps its
    // bit, and profiles past the 64th get none, since the mask has no room for them.
    for (std::size_t i = 0; i < source.gesture_profiles.size() && i < kMaxProfileBits; ++i) {
        index->profileBits_.try_emplace(source.gesture_profiles[i].id, std::uint64_t{1} << i);
    }

    std::uint32_t nextRegex = 0;
    for (const config::ApplicationGroup& group : source.application_groups) {
        if (!group.enabled) continue;
        if (group.is_global) {
            // The first enabled global group is taken; later ones are dropped and do not enter
            // groups_ either.
            if (!index->global_.group) index->global_ = index->Compile(group, nextRegex);
            continue;
        }
        index->groups_.push_back(index->Compile(group, nextRegex));
    }
    // First match wins: an ignored group must win over an ordinary group that also matches.
    std::stable_partition(index->groups_.begin(), index->groups_.end(),
                          [](const CompiledApplicationGroup& compiled) { return compiled.group->is_ignored; });

    // nextRegex now holds the number of regexes compiled over all groups, so the notices can be
    // created only after the loop.
    index->notices_ = std::make_unique<RegexNotices>(nextRegex, std::move(regexTooComplex));
    if (cacheEnabled) index->cache_ = std::make_unique<ProcessImageCache>();
    // A span over the snapshot's own zones, valid because settings_ keeps the snapshot alive.
    index->globalZones_ = source.exclusion_zones;
    return index;
}

// Different ids can share a hash, so equal hashes only shortlist a trigger and the id itself still
// decides.
std::uint64_t GestureIdHash(std::string_view gestureId) { return std::hash<std::string_view>{}(gestureId); }

// The record points at the group, its actions and its triggers, so the group must belong to the
// snapshot the index holds. nextRegex runs on across groups, which makes each regex number unique
// within the index.
CompiledApplicationGroup ApplicationGroupIndex::Compile(const config::ApplicationGroup& group, std::uint32_t& nextRegex) const {
    CompiledApplicationGroup compiled;
    compiled.group = &group;
    for (const config::Action& action : group.actions) {
        if (!action.enabled) continue;
        for (const config::Trigger& trigger : action.triggers) {
            if (trigger.type == config::TriggerType::Gesture) {
                compiled.gestureTriggers.push_back({GestureIdHash(trigger.gesture_id), &action, &trigger});
            } else if (trigger.type == config::TriggerType::Hotkey) {
                compiled.hotkeyTriggers.push_back(
                    {trigger.hotkey.key, trigger.hotkey.modifiers, trigger.hotkey.mode, &action, &trigger});
            }
        }
    }
    // Kept apart from the mask: a group that names only unknown profiles has mask 0 but is still
    // restricted, so it applies in no profile instead of in all of them.
    compiled.profileRestricted = !group.profile_ids.empty();
    // Profiles at positions 0 and 2 give 1 | 4 = 5.
    for (const std::string& id : group.profile_ids) compiled.profileMask |= ProfileBit(id);
    // The global group matches no window by itself: its qualifiers are not compiled.
    if (group.is_global) return compiled;
    for (const config::Qualifier& qualifier : group.qualifiers) {
        CompiledQualifier entry;
        entry.qualifier = &qualifier;
        if (qualifier.match_type == config::MatchType::Regex) {
            // The raw text is kept for the notice that ReportTooComplexRegexes prints.
            entry.pattern = base::Utf8ToUtf16(qualifier.value);
            entry.regex = config::CompileQualifierPattern(qualifier);
            // A pattern that failed to compile takes no number, so the numbers in use run from 0
            // without gaps.
            if (entry.regex) entry.regexNumber = nextRegex++;
        } else {
            const std::u16string value = base::Utf8ToUtf16(qualifier.value);
            // Folded once here with the same rule the window text is folded with; MatchQualifier
            // asks for folded text under the same condition, and the two must stay in step.
            entry.pattern = qualifier.case_sensitive ? value : FoldCaseInvariant(value);
            PrepareQualifierSearch(entry);
        }
        compiled.qualifiers.push_back(std::move(entry));
    }
    return compiled;
}

// Returning 0 for an unknown id is harmless to both uses: it adds nothing to a mask and matches
// nothing when tested against one.
std::uint64_t ApplicationGroupIndex::ProfileBit(std::string_view profileId) const {
    const auto found = profileBits_.find(std::string(profileId));
    return found == profileBits_.end() ? 0 : found->second;
}

bool ApplicationGroupIndex::MatchQualifier(const CompiledQualifier& compiled, WindowFacts& facts) const {
    const config::Qualifier& qualifier = *compiled.qualifier;
    // A case-insensitive regex matches the raw text with its own caseless flag.
    const bool folded = !qualifier.case_sensitive && qualifier.match_type != config::MatchType::Regex;
    switch (qualifier.kind) {
        case config::QualifierKind::WindowTitle: return MatchQualifierText(compiled, facts.Title(folded), notices_.get());
        case config::QualifierKind::WindowClassName:
            return MatchQualifierText(compiled, facts.ClassName(folded), notices_.get());
        case config::QualifierKind::ExecutableName:
            // The secondary image is asked for only when the primary one does not match, and
            // either is enough.
            if (MatchQualifierText(compiled, facts.PrimaryImageName(folded), notices_.get())) return true;
            return facts.HasSecondaryImage() && MatchQualifierText(compiled, facts.SecondaryImageName(folded), notices_.get());
        case config::QualifierKind::ExecutablePath:
            if (MatchQualifierText(compiled, facts.PrimaryImage(folded), notices_.get())) return true;
            return facts.HasSecondaryImage() && MatchQualifierText(compiled, facts.SecondaryImage(folded), notices_.get());
    }
    return false;
}

bool ApplicationGroupIndex::Matches(const CompiledApplicationGroup& compiled, WindowFacts& facts) const {
    // Without this check a group with no qualifiers would match every window in the all-must-match
    // mode, as std::all_of is true for an empty range.
    if (compiled.qualifiers.empty()) return false;
    if (compiled.group->qualifier_match_mode == config::QualifierMatchMode::Any) {
        return std::any_of(compiled.qualifiers.begin(), compiled.qualifiers.end(),
                           [&](const CompiledQualifier& q) { return MatchQualifier(q, facts); });
    }
    return std::all_of(compiled.qualifiers.begin(), compiled.qualifiers.end(),
                       [&](const CompiledQualifier& q) { return MatchQualifier(q, facts); });
}

// Returns the first match in groups_, where Build put the ignored groups ahead of the others.
const CompiledApplicationGroup* ApplicationGroupIndex::FindCompiled(WindowFacts& facts) const {
    for (const CompiledApplicationGroup& compiled : groups_) {
        if (!Matches(compiled, facts)) continue;
        const config::ApplicationGroup& group = *compiled.group;
        // An ignored group limited to full screen steps aside for other windows, and the search
        // goes on, so an ordinary group further down can still claim the window. Full screen is
        // tested last, after the qualifiers have matched.
        if (group.is_ignored && group.ignore_only_when_fullscreen && !facts.FullScreen()) continue;
        return &compiled;
    }
    return nullptr;
}

const config::ApplicationGroup* ApplicationGroupIndex::FindGroup(WindowHandle window) const {
    WindowFacts facts(provider_->RootWindow(window), *provider_, cache_.get());
    const CompiledApplicationGroup* found = FindCompiled(facts);
    return found ? found->group : nullptr;
}

// Decides whether the global group's gestures apply, for FindGestureGroup once the window's own
// group has not answered. An ignored global group refuses, unless it is limited to full screen and
// the window is not.
bool ApplicationGroupIndex::GlobalAnswers(WindowFacts& facts, std::uint64_t activeProfileBit) const {
    const config::ApplicationGroup* global = global_.group;
    if (!global) return false;
    if (global->is_ignored && (!global->ignore_only_when_fullscreen || facts.FullScreen())) return false;
    if (!global->gestures_enabled) return false;
    // With mask 5, active bit 4 passes and active bit 2 does not. With no active profile the bit
    // is 0, which a restricted group refuses.
    return !global_.profileRestricted || (global_.profileMask & activeProfileBit) != 0;
}

const config::ApplicationGroup* ApplicationGroupIndex::FindGestureGroup(WindowHandle window, bool allowBubbling,
                                                                        std::uint64_t activeProfileBit,
                                                                        bool& drawButtons) const {
    drawButtons = true;
    WindowFacts facts(provider_->RootWindow(window), *provider_, cache_.get());
    const CompiledApplicationGroup* found = FindCompiled(facts);
    if (found) {
        const config::ApplicationGroup& group = *found->group;
        // An ignored group ends the lookup here, even where bubbling is allowed.
        if (group.is_ignored) return nullptr;
        drawButtons = group.mouse_buttons_draw;
        const bool applies = !found->profileRestricted || (found->profileMask & activeProfileBit) != 0;
        if (group.gestures_enabled && applies) return &group;
        // Reached when the group has gestures off or is restricted to other profiles. Both the
        // group and the caller must agree before the global group is tried.
        if (!group.bubble_up_to_global || !allowBubbling) return nullptr;
    }
    if (!GlobalAnswers(facts, activeProfileBit)) return nullptr;
    // A window that bubbled up keeps its own group's drawing setting; the global one counts only
    // when no group matched.
    if (!found) drawButtons = global_.group->mouse_buttons_draw;
    return global_.group;
}

WindowExclusion ApplicationGroupIndex::CheckExclusion(WindowHandle window, std::span<const std::u16string> excludedFolded) const {
    WindowFacts facts(provider_->RootWindow(window), *provider_, cache_.get());
    const CompiledApplicationGroup* found = FindCompiled(facts);
    if (found && found->group->is_ignored) return WindowExclusion::IgnoredGroup;
    // An ignored global group covers only the windows that no other group claimed.
    if (!found && global_.group && global_.group->is_ignored &&
        (!global_.group->ignore_only_when_fullscreen || facts.FullScreen())) {
        return WindowExclusion::IgnoredGroup;
    }
    if (excludedFolded.empty()) return WindowExclusion::None;
    auto excluded = [&](std::u16string_view name) {
        // An empty name is never excluded, so a process whose image name is empty does not match
        // an empty list item.
        return !name.empty() && std::find(excludedFolded.begin(), excludedFolded.end(), name) != excludedFolded.end();
    };
    if (excluded(facts.PrimaryImageName(true))) return WindowExclusion::ExcludedExecutable;
    if (facts.HasSecondaryImage() && excluded(facts.SecondaryImageName(true))) return WindowExclusion::ExcludedExecutable;
    return WindowExclusion::None;
}

// Groups are told apart by address, not by id, so a group from another snapshot gives null even
// when its id is the same.
const CompiledApplicationGroup* ApplicationGroupIndex::Compiled(const config::ApplicationGroup& group) const {
    if (&group == global_.group) return &global_;
    const auto found = std::find_if(groups_.begin(), groups_.end(),
                                    [&](const CompiledApplicationGroup& c) { return c.group == &group; });
    return found == groups_.end() ? nullptr : &*found;
}

bool ApplicationGroupIndex::AppliesInProfile(const config::ApplicationGroup& group, std::uint64_t activeProfileBit) const {
    const CompiledApplicationGroup* compiled = Compiled(group);
    if (!compiled) {
        // Not compiled here (a disabled group, or one of another snapshot): judged by its ids.
        if (group.profile_ids.empty()) return true;
        // Computed as Compile does it, so ids unknown to this index leave the mask at 0 and the
        // group does not apply.
        std::uint64_t mask = 0;
        for (const std::string& id : group.profile_ids) mask |= ProfileBit(id);
        return (mask & activeProfileBit) != 0;
    }
    return !compiled->profileRestricted || (compiled->profileMask & activeProfileBit) != 0;
}

bool ApplicationGroupIndex::IsWindowFullScreen(WindowHandle window) const {
    return IsFullScreen(*provider_, provider_->RootWindow(window));
}

void ReportTooComplexRegexes(const ApplicationGroupIndex& index) {
    for (const CompiledApplicationGroup& compiled : index.Groups()) {
        for (const CompiledQualifier& qualifier : compiled.qualifiers) {
            // The regex test comes first because a qualifier without a regex has no number of its
            // own to ask about.
            if (!qualifier.regex || !index.Notices().TakeRequested(qualifier.regexNumber)) continue;
            const config::ApplicationGroup& group = *compiled.group;
            const std::u16string groupName = base::Utf8ToUtf16(group.name.empty() ? group.id : group.name);
            base::PrintSystemLine(base::FormatMessageText(base::LoadLocalizedString(base::StringId::RegexTooComplexLog),
                                                          {qualifier.pattern, groupName}));
        }
    }
}

}  // namespace vn::input
