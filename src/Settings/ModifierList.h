#pragma once
// Modifier lists in config.toml: an array of names ("ctrl", "shift", ..., "mousex2").
#include <string_view>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/ModifierBits.h"

namespace vn::config {

// One name per set bit, always in the order of kModifierNames; an empty set is an empty array.
toml::array WriteModifierList(ModifierBits modifiers);
// The bits of every element that is a string naming a modifier exactly (case-sensitive); other
// elements are ignored silently. No array gives 0.
ModifierBits ParseModifierList(const toml::array* array);
// The table's `modifiers` array, for triggers that only take keyboard modifiers: a mouse or wheel bit
// records issue 5 (empty value, key `key`) and only the four keyboard bits are kept.
ModifierBits ReadTriggerModifiers(const toml::table& table, const IssueLocation& location, std::string_view key,
                                  ConfigIssueList& issues);

}  // namespace vn::config
