/*
 * Converts between a set of modifier bits and its TOML list of names, with kModifierNames as the
 * one table for both directions.
 */
#include "Settings/ModifierList.h"

#include "Settings/TomlValue.h"

namespace vn::config {

toml::array WriteModifierList(ModifierBits modifiers) {
    toml::array names;
    for (const auto& modifier : kModifierNames)
        if (modifiers & modifier.bit) names.push_back(std::string(modifier.name));
    return names;
}

ModifierBits ParseModifierList(const toml::array* array) {
    ModifierBits bits = 0;
    if (!array) return bits;
    for (const toml::node& element : *array) {
        const auto text = StringValue(&element);
        if (!text) continue;
        // Bits are ORed in, so repeated names and their order make no difference.
        for (const auto& modifier : kModifierNames)
            if (modifier.name == *text) bits |= modifier.bit;
    }
    return bits;
}

ModifierBits ReadTriggerModifiers(const toml::table& table, const IssueLocation& location, std::string_view key,
                                  ConfigIssueList& issues) {
    const ModifierBits bits = ParseModifierList(FindArray(table, "modifiers"));
    // For "ctrl" and "mouseleft" the bits are 0x41; 0x40 lies outside the keyboard mask, so one
    // issue is recorded and 0x1 returned. Several foreign bits still give a single issue.
    if (bits & ~kKeyboardModifiers) {
        issues.emplace_back(location, ConfigIssueCode::ModifiersRemoved, key, std::string());
        return bits & kKeyboardModifiers;
    }
    return bits;
}

}  // namespace vn::config
