#pragma once
// A problem found in the configuration: what is wrong (the code), where (the location kind with the
// owner and item ids and the key path) and with which value. No problem stops a load: a reader or a
// validation pass records an issue, repairs what it can and carries on. Issues are plain values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::config {

enum class ConfigIssueCode : std::uint16_t {
#define VN_CONFIG_ISSUE(name, code, stringId, shortText) name = code,
#include "Settings/ConfigIssueCodes.def"
#undef VN_CONFIG_ISSUE
};

// The part of the configuration an issue is about; the value is also the section text's row.
enum class IssueLocationKind : std::uint8_t {
    Config = 0,             // "config"
    General = 1,            // "general"
    HintWindow = 2,         // "hint_window"
    GestureTrail = 3,       // "gesture_trail"
    DisplayMessage = 4,     // "display_message"
    GestureMatching = 5,    // "gesture_matching"
    TextExpansion = 6,      // "text_expansion"
    Gesture = 7,            // "gestures['item']"
    GestureProfile = 8,     // "gesture_profiles['item']"
    ApplicationGroup = 9,   // "application_groups['owner']"
    Action = 10,            // "application_groups['owner'].actions['item']"
    ExclusionZone = 11,     // "exclusion_zones[item]", inside a group prefixed by the group
    GlobalEvent = 12,       // "global_events['item']"
    GlobalBeforeAfter = 13, // "global_before_after"
    Plugins = 14,           // "plugins"
    Snippet = 15,           // "snippets['item']"
    Autocorrect = 16,       // "autocorrect" ("autocorrect.txt" for code 112)
};

// Where a reader is: handed down to the readers of nested tables, each adding its table's key and "."
// to the prefix ("triggers.", "qualifiers.", "script.").
struct IssueLocation {
    IssueLocationKind location_kind = IssueLocationKind::Config;
    std::string owner_id;
    std::string item_id;
    std::string key_prefix;

    // A copy whose key prefix ends with `text` (given with its trailing ".").
    IssueLocation Child(std::string_view text) const;
};

struct ConfigIssue {
    ConfigIssueCode code = ConfigIssueCode::InvalidValue;
    IssueLocationKind location_kind = IssueLocationKind::Config;
    std::string owner_id;         // the group holding the entry (kinds 9, 10, 11)
    std::string item_id;          // the entry inside its section
    std::string key_path;         // location prefix and key; empty when the whole entry is meant
    std::string value;            // the offending value as text
    std::string other_group_id;   // set by the validation passes that name another action
    std::string other_action_id;

    ConfigIssue() = default;
    // Kind, owner and item from the location; key path = its prefix followed by `key`.
    ConfigIssue(const IssueLocation& location, ConfigIssueCode code, std::string_view key, std::string value);

    bool operator==(const ConfigIssue&) const = default;
};

using ConfigIssueList = std::vector<ConfigIssue>;

ConfigIssue MakeConfigIssue(const IssueLocation& location, ConfigIssueCode code, std::string_view key,
                            std::string value);

// Appends an issue when a list is given; readers that may run without one pass null.
void RaiseIssue(ConfigIssueList* issues, const IssueLocation& location, ConfigIssueCode code,
                std::string_view key, std::string value);

// "application_groups['browsers'].qualifiers.match_type"; a kind above 16 gives an empty section text.
std::string FormatIssueLocation(const ConfigIssue& issue);
// The location text, ": " and the English short text of the code ("issue 42" for a code without a row).
std::string FormatConfigIssue(const ConfigIssue& issue);
// The long text in the user interface language, with %1 value, %2 other action, %3 other group and
// %4 key path; inserted texts are never scanned for placeholders again.
std::u16string ConfigIssueText(const ConfigIssue& issue);

}  // namespace vn::config
