/*
 * Finds the action for a typed abbreviation by narrowing from window to group, then to admitted
 * actions, then to their text-expansion triggers. FindBest does the selection for both passes, and
 * each pass supplies only its own comparison. The results point into the settings and own nothing,
 * so the snapshot must outlive them.
 */
#include "Input/TextExpansion/TextExpansionLookup.h"

#include <algorithm>
#include <limits>

#include "Input/TriggerLookup.h"
#include "Settings/Settings.h"

namespace vn::input {
namespace {

// UTF-8 pattern against UTF-16 typed text, unit by unit, without building a string (ASCII fast path).
bool PatternEquals(std::string_view utf8, std::u16string_view text) {
    std::size_t t = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length and the top bits, and each following byte adds six more.
        // C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        char32_t c = lead;
        std::size_t n = 1;
        if (lead >= 0xF0) c = lead & 0x07, n = 4;
        else if (lead >= 0xE0) c = lead & 0x0F, n = 3;
        else if (lead >= 0xC0) c = lead & 0x1F, n = 2;
        // A sequence cut off at the end of the pattern is a mismatch, which also keeps the loop
        // below from reading past the end.
        if (i + n > utf8.size()) return false;
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            // Code points above the 16-bit range compare as a surrogate pair. U+1F600 leaves
            // 0xF600, so the text must hold 0xD83D and then 0xDE00.
            if (t + 2 > text.size() || text[t] != 0xD800 + (c >> 10) || text[t + 1] != 0xDC00 + (c & 0x3FF)) return false;
            t += 2;
        } else {
            if (t >= text.size() || text[t] != c) return false;
            ++t;
        }
    }
    // Typed text left over is a mismatch: the pattern "ab" does not equal "abc".
    return t == text.size();
}

template <typename Matches>
ExpansionLookup FindBest(const config::ApplicationGroup& group, std::string_view activeProfileId, bool caseForm,
                         Matches matches) {
    ExpansionLookup best;
    std::size_t bestCount = 0;
    for (const config::Action& action : group.actions) {
        if (!ActionAdmitted(action, activeProfileId)) continue;
        for (const config::Trigger& trigger : action.triggers) {
            if (trigger.type != config::TriggerType::TextExpansion || !matches(trigger.text_expansion)) continue;
            // The comparison is strict so that a tie keeps the earlier action: counts of 3, 1 and
            // 1 select the second.
            if (!best || ActionProfileCount(action) < bestCount) {
                best = {&action, &group, &trigger, caseForm};
                bestCount = ActionProfileCount(action);
            }
            // The profile count belongs to the action, so a further matching trigger of the same
            // action could not change the choice.
            break;
        }
    }
    return best;
}

ExpansionLookup SearchGroup(const config::ApplicationGroup& group, std::string_view activeProfileId,
                            std::u16string_view typedText) {
    // An exact match ends the search, even when a case-form match belongs to an action limited to
    // fewer profiles.
    if (ExpansionLookup found = FindExactExpansionTrigger(group, activeProfileId, typedText)) return found;
    return FindCaseFormExpansionTrigger(group, activeProfileId, typedText);
}

}  // namespace

ExpansionLookup FindExactExpansionTrigger(const config::ApplicationGroup& group, std::string_view activeProfileId,
                                          std::u16string_view typedText) {
    return FindBest(group, activeProfileId, false, [&](const config::TextExpansionPattern& pattern) {
        return PatternEquals(pattern.pattern, typedText);
    });
}

ExpansionLookup FindCaseFormExpansionTrigger(const config::ApplicationGroup& group, std::string_view activeProfileId,
                                             std::u16string_view typedText) {
    return FindBest(group, activeProfileId, true, [&](const config::TextExpansionPattern& pattern) {
        if (!pattern.follow_case || !pattern.case_forms) return false;
        const auto& forms = *pattern.case_forms;
        // An empty form is skipped, otherwise empty typed text would match it.
        return (!forms.capitalized.empty() && forms.capitalized == typedText) ||
               (!forms.all_upper.empty() && forms.all_upper == typedText);
    });
}

ExpansionLookup FindTextExpansionAction(const ApplicationGroupIndex& index, WindowHandle window,
                                        std::u16string_view typedText, const ActiveProfile& profile) {
    const config::ApplicationGroup* group = index.FindGroup(window);
    // An ignored group blocks the global group as well, so this test comes before any search.
    if (group && group->is_ignored) return {};
    if (group && index.AppliesInProfile(*group, profile.bit)) {
        if (ExpansionLookup found = SearchGroup(*group, profile.id, typedText)) return found;
    }
    // A window without a group of its own goes on to the global group even when bubbling is
    // disabled. A group that does not apply in this profile can still bubble up.
    if (group && (index.Settings().general.disable_global_action_bubbling || !group->bubble_up_to_global)) return {};
    const config::ApplicationGroup* global = index.GlobalGroup();
    if (!global) return {};
    if (global->is_ignored && (!global->ignore_only_when_fullscreen || index.IsWindowFullScreen(window))) return {};
    if (!index.AppliesInProfile(*global, profile.bit)) return {};
    return SearchGroup(*global, profile.id, typedText);
}

std::uint8_t ExpansionCaseForm(const ExpansionLookup& lookup, std::u16string_view typedText) {
    if (!lookup.caseForm || !lookup.trigger || !lookup.trigger->text_expansion.case_forms) return 0;
    const auto& forms = *lookup.trigger->text_expansion.case_forms;
    // When both forms are the same text, the capitalized one is reported.
    if (!forms.capitalized.empty() && forms.capitalized == typedText) return 1;
    if (!forms.all_upper.empty() && forms.all_upper == typedText) return 2;
    return 0;
}

}  // namespace vn::input
