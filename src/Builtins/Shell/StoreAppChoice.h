#pragma once
// Which installed Store app a script's text names, from the apps folder's rows. In this order: the first
// app whose package family name (its user model id before the first '!') equals the text ignoring case;
// else the first whose display name equals it in the user's language ignoring case; else the first whose
// family name contains it ignoring case. Rows without a '!' in their id are not apps and are skipped.
//
// Pure function over the text rules: safe on any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vn::scripting {

struct StoreAppRow {
    std::u16string userModelId;  // family name, '!', application id
    std::u16string displayName;
};

struct StoreAppTextRules {
    bool (*ordinalEqualsIgnoringCase)(std::u16string_view a, std::u16string_view b) = nullptr;
    bool (*linguisticEqualsIgnoringCase)(std::u16string_view a, std::u16string_view b) = nullptr;
    bool (*linguisticContainsIgnoringCase)(std::u16string_view text, std::u16string_view part) = nullptr;
};

// The chosen app's user model id; nothing for an empty text or when no row matches.
std::optional<std::u16string> ChooseStoreApp(std::span<const StoreAppRow> rows, std::u16string_view packageName,
                                             const StoreAppTextRules& rules);

}  // namespace vn::scripting
