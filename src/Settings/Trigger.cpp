/*
 * Compares two text-expansion patterns field by field.
 */
#include "Settings/Trigger.h"

namespace vn::config {

bool TextExpansionPattern::operator==(const TextExpansionPattern& other) const {
    if (pattern != other.pattern || type_ending_key != other.type_ending_key || follow_case != other.follow_case)
        return false;
    // A null pointer equals only another null; past this line both can be dereferenced.
    if (!case_forms || !other.case_forms) return !case_forms && !other.case_forms;
    return *case_forms == *other.case_forms;
}

}  // namespace vn::config
