/*
 * Builds issue records and turns them into text: an English line made of location and short text,
 * or a localized message. Both forms look the code up in a table expanded from the same .def list
 * as the enumeration, and both fall back to the bare code number when there is no row. An issue
 * copies the ids and the prefix out of its location, so it does not depend on the reader's
 * location object afterwards.
 */
#include "Settings/ConfigIssue.h"

#include <optional>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"

namespace vn::config {
namespace {

struct CodeRow {
    ConfigIssueCode code;
    base::StringId longText;
    std::string_view shortText;
};

constexpr CodeRow kCodeRows[] = {
#define VN_CONFIG_ISSUE(name, code, stringId, shortText) \
    {ConfigIssueCode::name, base::StringId::stringId, shortText},
#include "Settings/ConfigIssueCodes.def"
#undef VN_CONFIG_ISSUE
};

// Searches by value because the codes are explicit numbers from the list, not row positions.
// Callers must handle null, which a number cast to the enumeration can produce.
const CodeRow* FindRow(ConfigIssueCode code) {
    for (const auto& row : kCodeRows)
        if (row.code == code) return &row;
    return nullptr;
}

std::string Quoted(std::string_view text) {
    std::string result;
    // Four extra characters: two brackets and two quotes.
    result.reserve(text.size() + 4);
    result.append("['").append(text).append("']");
    return result;
}

// Group kinds take the id from owner_id, other entries from item_id; an action needs both.
std::string SectionText(const ConfigIssue& issue) {
    switch (issue.location_kind) {
        case IssueLocationKind::Config: return "config";
        case IssueLocationKind::General: return "general";
        case IssueLocationKind::HintWindow: return "hint_window";
        case IssueLocationKind::GestureTrail: return "gesture_trail";
        case IssueLocationKind::DisplayMessage: return "display_message";
        case IssueLocationKind::GestureMatching: return "gesture_matching";
        case IssueLocationKind::TextExpansion: return "text_expansion";
        case IssueLocationKind::Gesture: return "gestures" + Quoted(issue.item_id);
        case IssueLocationKind::GestureProfile: return "gesture_profiles" + Quoted(issue.item_id);
        case IssueLocationKind::ApplicationGroup: return "application_groups" + Quoted(issue.owner_id);
        case IssueLocationKind::Action:
            return "application_groups" + Quoted(issue.owner_id) + ".actions" + Quoted(issue.item_id);
        case IssueLocationKind::ExclusionZone: {
            // The item id goes in without quotes, like an index: item "2" of group "browsers"
            // gives application_groups['browsers'].exclusion_zones[2], and without an owner just
            // exclusion_zones[2].
            std::string zone = "exclusion_zones[" + issue.item_id + "]";
            return issue.owner_id.empty() ? zone : "application_groups" + Quoted(issue.owner_id) + "." + zone;
        }
        case IssueLocationKind::GlobalEvent: return "global_events" + Quoted(issue.item_id);
        case IssueLocationKind::GlobalBeforeAfter: return "global_before_after";
        case IssueLocationKind::Plugins: return "plugins";
        case IssueLocationKind::Snippet: return "snippets" + Quoted(issue.item_id);
        case IssueLocationKind::Autocorrect: return "autocorrect";
    }
    return {};
}

// Expands the field names of a short text in one pass; inserted values are not scanned again.
std::string ExpandShortText(std::string_view pattern, const ConfigIssue& issue) {
    static constexpr struct {
        std::string_view name;
        std::string ConfigIssue::*field;
    } kFields[] = {{"{value}", &ConfigIssue::value},
                   {"{key}", &ConfigIssue::key_path},
                   {"{other_action}", &ConfigIssue::other_action_id},
                   {"{other_group}", &ConfigIssue::other_group_id}};
    std::string result;
    std::size_t i = 0;
    while (i < pattern.size()) {
        bool replaced = false;
        if (pattern[i] == '{') {
            for (const auto& field : kFields) {
                // substr shortens the piece near the end of the pattern, so a cut-off name such as
                // "{val" simply does not match.
                if (pattern.substr(i, field.name.size()) == field.name) {
                    result += issue.*field.field;
                    // Skips the whole field name in the pattern; a value that itself contains
                    // "{key}" is already in the result and stays as it is.
                    i += field.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // A brace that starts no known name is copied like any other character, so each round
        // advances and the loop ends.
        if (!replaced) result += pattern[i++];
    }
    return result;
}

}  // namespace

// Works on a copy, so the parent's prefix stays usable for sibling tables.
IssueLocation IssueLocation::Child(std::string_view text) const {
    IssueLocation child = *this;
    child.key_prefix.append(text);
    return child;
}

// The prefix already ends with its dot, so "qualifiers." and "match_type" join to
// "qualifiers.match_type". The other action and group ids stay empty here.
ConfigIssue::ConfigIssue(const IssueLocation& location, ConfigIssueCode issueCode, std::string_view key,
                         std::string valueText)
    : code(issueCode),
      location_kind(location.location_kind),
      owner_id(location.owner_id),
      item_id(location.item_id),
      key_path(location.key_prefix + std::string(key)),
      value(std::move(valueText)) {}

ConfigIssue MakeConfigIssue(const IssueLocation& location, ConfigIssueCode code, std::string_view key,
                            std::string value) {
    return ConfigIssue(location, code, key, std::move(value));
}

void RaiseIssue(ConfigIssueList* issues, const IssueLocation& location, ConfigIssueCode code,
                std::string_view key, std::string value) {
    if (issues) issues->emplace_back(location, code, key, std::move(value));
}

std::string FormatIssueLocation(const ConfigIssue& issue) {
    // autocorrect.txt is a file of its own: its "key path" is a line number, not a key.
    if (issue.location_kind == IssueLocationKind::Autocorrect &&
        issue.code == ConfigIssueCode::AutocorrectLinesSkipped)
        return "autocorrect.txt";
    std::string text = SectionText(issue);
    // Without a key path the dot is left out too, so the text ends at the section.
    if (!issue.key_path.empty()) text.append(".").append(issue.key_path);
    return text;
}

std::string FormatConfigIssue(const ConfigIssue& issue) {
    std::string shortText;
    if (const CodeRow* row = FindRow(issue.code)) shortText = ExpandShortText(row->shortText, issue);
    // Covers a missing row and also a short text that expands to nothing, such as a lone "{value}"
    // with an empty value.
    if (shortText.empty()) shortText = "issue " + std::to_string(static_cast<unsigned>(issue.code));
    return FormatIssueLocation(issue) + ": " + shortText;
}

std::u16string ConfigIssueText(const ConfigIssue& issue) {
    const CodeRow* row = FindRow(issue.code);
    if (!row) {
        const std::u16string code = base::Utf8ToUtf16(std::to_string(static_cast<unsigned>(issue.code)));
        return base::FormatMessageText(base::LoadLocalizedString(base::StringId::ConfigIssueUnknownCode), {code});
    }
    // The template must outlive the call below only; the result is a string of its own.
    const std::u16string templateText = base::LoadLocalizedString(row->longText);
    // The argument order is what the placeholders %1 to %4 in the localized templates refer to, so
    // changing it would swap fields in the messages.
    return base::FormatMessageText(templateText,
                                  {base::Utf8ToUtf16(issue.value), base::Utf8ToUtf16(issue.other_action_id),
                                   base::Utf8ToUtf16(issue.other_group_id), base::Utf8ToUtf16(issue.key_path)});
}

}  // namespace vn::config
