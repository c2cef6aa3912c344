#pragma once
// Which action a typed abbreviation runs: in the window's application group, or in the global group
// where the group bubbles up; the exact pattern first, then the capitalized and upper-case forms of
// triggers that follow case. Among matches an action limited to fewer profiles wins, then the first.
//
// Thread: any; pure queries over one immutable settings snapshot and its index.
#include <string_view>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Settings/ApplicationGroup.h"

namespace vn::input {

struct ExpansionLookup {
    const config::Action* action = nullptr;
    const config::ApplicationGroup* group = nullptr;
    const config::Trigger* trigger = nullptr;
    bool caseForm = false;  // the typed text matched a case form rather than the pattern
    explicit operator bool() const { return action != nullptr; }
};

ExpansionLookup FindExactExpansionTrigger(const config::ApplicationGroup& group, std::string_view activeProfileId,
                                          std::u16string_view typedText);
ExpansionLookup FindCaseFormExpansionTrigger(const config::ApplicationGroup& group, std::string_view activeProfileId,
                                             std::u16string_view typedText);
ExpansionLookup FindTextExpansionAction(const ApplicationGroupIndex& index, WindowHandle window,
                                        std::u16string_view typedText, const ActiveProfile& profile);

// 0 the pattern itself, 1 the capitalized form, 2 the upper-case form.
std::uint8_t ExpansionCaseForm(const ExpansionLookup& lookup, std::u16string_view typedText);

}  // namespace vn::input
