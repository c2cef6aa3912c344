#pragma once
// GoogleTest prints triggers, actions and groups as the TOML they write, so a failed comparison shows
// readable values instead of bytes.
#include <ostream>

#include "Settings/Toml.h"

#include "Settings/ActionComments.h"
#include "Settings/ActionSection.h"
#include "Settings/ApplicationGroupSection.h"
#include "Settings/TriggerSection.h"

namespace vn::config {

inline void PrintTo(const Trigger& trigger, std::ostream* out) { *out << "\n" << WriteTrigger(trigger) << "\n"; }
inline void PrintTo(const ActionBody& body, std::ostream* out) { *out << "\n" << WriteActionBody(body) << "\n"; }
inline void PrintTo(const Action& action, std::ostream* out) { *out << "\n" << WriteAction(action) << "\n"; }
inline void PrintTo(const Qualifier& qualifier, std::ostream* out) { *out << WriteQualifier(qualifier); }
inline void PrintTo(const ApplicationGroup& group, std::ostream* out) {
    const std::vector<ActionComment> none;
    ActionCommentLookup comments(none);
    *out << "\n" << WriteApplicationGroup(group, comments) << "\n";
}
inline void PrintTo(const ActionComment& comment, std::ostream* out) {
    *out << "{" << comment.group_id << ", " << comment.action_id << ", \"" << comment.comments << "\"}";
}

}  // namespace vn::config
