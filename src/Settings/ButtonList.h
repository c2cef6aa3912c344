#pragma once
// Button lists in config.toml: arrays of the names "left", "right", "middle", "x1", "x2" and, where the
// caller allows the draw key, "key".
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Settings/Toml.h"

#include "Settings/ButtonNumber.h"
#include "Settings/ConfigIssue.h"

namespace vn::config {

// The names in list order; a number outside 0-5 is written as "left".
toml::array WriteButtonList(std::span<const ButtonNumber> buttons);
// No array: `current` unchanged. An empty array: an empty list. Otherwise each string naming a button
// is taken in order (duplicates stay); any other name records issue 2 with the name and is skipped;
// elements that are not strings are skipped silently. When no element was taken, `current` stays.
std::vector<ButtonNumber> ReadButtonList(const toml::array* array, const std::vector<ButtonNumber>& current,
                                         ConfigIssueList& issues, const IssueLocation& location,
                                         std::string_view key, bool allowKey);
// The string key `button`: missing or empty gives none without an issue; the six names give 0-5; any
// other text records issue 1 with key `button` and gives none.
std::optional<ButtonNumber> ReadTriggerButton(const toml::table& table, const IssueLocation& location,
                                              ConfigIssueList& issues);

}  // namespace vn::config
