/*
 * One pass over the rows settles all three ranks: a family name equal to the text returns at once,
 * while the two weaker matches are only remembered, since a later row may still match better.
 */
#include "Builtins/Shell/StoreAppChoice.h"

namespace vn::scripting {

std::optional<std::u16string> ChooseStoreApp(std::span<const StoreAppRow> rows, std::u16string_view packageName,
                                             const StoreAppTextRules& rules) {
    if (packageName.empty()) return std::nullopt;
    // Both point into the caller's rows; the null checks in the loop keep the earliest match of
    // each kind.
    const StoreAppRow* byDisplayName = nullptr;
    const StoreAppRow* byContainingFamily = nullptr;
    for (const StoreAppRow& row : rows) {
        // The id "Abc_1!Main" gives the family "Abc_1"; "!Main" gives an empty one, which the
        // containment test leaves out.
        const std::size_t bang = row.userModelId.find(u'!');
        if (bang == std::u16string::npos) continue;
        const std::u16string_view family = std::u16string_view(row.userModelId).substr(0, bang);
        if (rules.ordinalEqualsIgnoringCase(family, packageName)) return row.userModelId;
        if (byDisplayName == nullptr && rules.linguisticEqualsIgnoringCase(row.displayName, packageName))
            byDisplayName = &row;
        if (byContainingFamily == nullptr && !family.empty() &&
            rules.linguisticContainsIgnoringCase(family, packageName))
            byContainingFamily = &row;
    }
    if (byDisplayName != nullptr) return byDisplayName->userModelId;
    if (byContainingFamily != nullptr) return byContainingFamily->userModelId;
    return std::nullopt;
}

}  // namespace vn::scripting
