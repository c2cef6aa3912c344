/*
 * Converts the gesture matching, text expansion and autocorrect records to TOML tables and back.
 * Each reader works on a record that already holds values, so the caller supplies the defaults.
 * Flags go through lists of keys and member pointers that the writer and the reader share, which
 * keeps both on the same key names. The first two readers can ask the caller, through a shared
 * flag, to write the file again. The autocorrect reader has no such flag, and its writer leaves a
 * default list of excluded apps out on purpose.
 */
#include "Settings/InputSections.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

constexpr std::int32_t kMaxClipboardRestoreDelayMs = 5000;

// A missing key asks for the file to be written again with the full set of keys.
void NoteMissing(const toml::table& table, std::string_view key, bool& rewriteRequest) {
    // The flag is only ever raised here, so a request made for an earlier key or block survives.
    // The test is for presence, not for a usable value.
    if (!FindNode(table, key)) rewriteRequest = true;
}

// Entry i belongs to entry i of kTextExpansionFields. Being listed here also makes a key required,
// since its absence requests a rewrite; that is why `reset_on_focus_inside_window` is handled
// apart.
constexpr std::string_view kTextExpansionFlags[] = {"enabled", "space_boundary_enabled", "tab_boundary_enabled",
                                                    "enter_boundary_enabled", "punctuation_boundary_enabled"};

bool TextExpansionSettings::*const kTextExpansionFields[] = {
    &TextExpansionSettings::enabled, &TextExpansionSettings::space_boundary_enabled,
    &TextExpansionSettings::tab_boundary_enabled, &TextExpansionSettings::enter_boundary_enabled,
    &TextExpansionSettings::punctuation_boundary_enabled};
// Compares the lengths alone; the matching order has to be kept by hand.
static_assert(std::size(kTextExpansionFlags) == std::size(kTextExpansionFields));

// The nine flags of the autocorrect block, in record order.
constexpr struct {
    std::string_view key;
    bool AutocorrectSettings::*field;
} kAutocorrectFlags[] = {
    {"enabled", &AutocorrectSettings::enabled},
    {"follow_case", &AutocorrectSettings::follow_case},
    {"undo_with_backspace", &AutocorrectSettings::undo_with_backspace},
    {"undo_keeps_ending", &AutocorrectSettings::undo_keeps_ending},
    {"correct_at_enter", &AutocorrectSettings::correct_at_enter},
    {"correct_at_tab", &AutocorrectSettings::correct_at_tab},
    {"correct_after_caret_move", &AutocorrectSettings::correct_after_caret_move},
    {"use_clipboard", &AutocorrectSettings::use_clipboard},
    {"restore_clipboard", &AutocorrectSettings::restore_clipboard},
};

// Order counts as well as content: the default apps in another order are taken for a list of the
// user's own and written out.
bool IsDefaultExcludedApps(const std::vector<std::string>& list) {
    std::vector<std::string> defaults;
    DefaultExcludedApps(defaults);
    return list == defaults;
}

}  // namespace

toml::table WriteGestureMatching(const GestureMatchingSettings& gestureMatching) {
    toml::table table;
    table.insert_or_assign("precision", static_cast<std::int64_t>(gestureMatching.precision));
    table.insert_or_assign("match_threshold", gestureMatching.match_threshold);
    table.insert_or_assign("training_suggest_threshold", gestureMatching.training_suggest_threshold);
    table.insert_or_assign("variant_scoring", std::string(VariantScoringName(gestureMatching.variant_scoring)));
    return table;
}

void ReadGestureMatching(const toml::table& table, GestureMatchingSettings& gestureMatching, ConfigIssueList& issues,
                         bool& rewriteRequest) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::GestureMatching;
    NoteMissing(table, "precision", rewriteRequest);
    gestureMatching.precision = ReadUInt32(table, "precision", gestureMatching.precision, location, &issues);
    NoteMissing(table, "match_threshold", rewriteRequest);
    ReadFloat(table, "match_threshold", gestureMatching.match_threshold, location, &issues);
    NoteMissing(table, "training_suggest_threshold", rewriteRequest);
    ReadFloat(table, "training_suggest_threshold", gestureMatching.training_suggest_threshold, location, &issues);
    // The rewrite flag is handed to the reader here, in place of a separate NoteMissing call.
    ReadEnumValue(table, "variant_scoring", gestureMatching.variant_scoring, ParseVariantScoring, location, issues,
                  &rewriteRequest);
}

toml::table WriteTextExpansion(const TextExpansionSettings& textExpansion) {
    toml::table table;
    for (std::size_t i = 0; i < std::size(kTextExpansionFlags); ++i)
        table.insert_or_assign(kTextExpansionFlags[i], textExpansion.*kTextExpansionFields[i]);
    table.insert_or_assign("reset_on_focus_inside_window", textExpansion.reset_on_focus_inside_window);
    return table;
}

void ReadTextExpansion(const toml::table& table, TextExpansionSettings& textExpansion, bool& rewriteRequest) {
    for (std::size_t i = 0; i < std::size(kTextExpansionFlags); ++i) {
        NoteMissing(table, kTextExpansionFlags[i], rewriteRequest);
        ReadFlag(table, kTextExpansionFlags[i], textExpansion.*kTextExpansionFields[i]);
    }
    // Added after the others: a file without it is complete as it stands.
    ReadFlag(table, "reset_on_focus_inside_window", textExpansion.reset_on_focus_inside_window);
}

toml::table WriteAutocorrect(const AutocorrectSettings& autocorrect) {
    toml::table table;
    for (const auto& flag : kAutocorrectFlags) table.insert_or_assign(flag.key, autocorrect.*flag.field);
    // The braces allow only a widening conversion, so a field type that might not fit into 64 bits
    // would fail to compile.
    table.insert_or_assign("clipboard_restore_delay_ms", std::int64_t{autocorrect.clipboard_restore_delay_ms});
    // The default list is left out, so that a later program version can change it for files that never
    // chose their own.
    if (!IsDefaultExcludedApps(autocorrect.excluded_apps)) {
        // An empty list comes here too, as it differs from the default. The empty array then
        // records that no app is excluded, which an absent key could not express.
        toml::array apps;
        for (const std::string& app : autocorrect.excluded_apps) apps.push_back(app);
        table.insert_or_assign("excluded_apps", std::move(apps));
    }
    return table;
}

void ReadAutocorrect(const toml::table& table, AutocorrectSettings& autocorrect) {
    for (const auto& flag : kAutocorrectFlags) ReadFlag(table, flag.key, autocorrect.*flag.field);

    const IntegerLike delay = IntegerLikeValue(FindNode(table, "clipboard_restore_delay_ms"));
    // The clamp works on 64 bits before the cast, so 4294967297 becomes 5000 and does not wrap
    // round to 1, and -20 becomes 0. In any other state the record keeps its delay.
    if (delay.state == NumberState::Value)
        autocorrect.clipboard_restore_delay_ms =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(delay.value, 0, kMaxClipboardRestoreDelayMs));
    // Covers the case where the file gave no number, by bounding the delay that was already in the
    // record.
    autocorrect.clipboard_restore_delay_ms =
        std::clamp(autocorrect.clipboard_restore_delay_ms, std::int32_t{0}, kMaxClipboardRestoreDelayMs);

    if (const toml::array* apps = FindArray(table, "excluded_apps")) {
        // The array replaces the list. The record starts with the default apps, so without this an
        // app the user had removed would come back.
        autocorrect.excluded_apps.clear();
        for (const toml::node& element : *apps) {
            const auto name = StringValue(&element);
            // Empty strings and elements that are not strings are skipped; the order is kept, and
            // so are duplicates.
            if (name && !name->empty()) autocorrect.excluded_apps.emplace_back(*name);
        }
    }
}

}  // namespace vn::config
