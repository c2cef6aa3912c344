// The `hint_window` and `display_message` tables, and the conversion of their older forms: the flat font
// keys of `hint_window` from before its per-line tables, and the owner keys from before the one
// renderer plugin.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Base/Text/Utf.h"
#include "Settings/BlockRules.h"
#include "Settings/Color.h"
#include "Settings/Enumerations.h"
#include "Settings/PresentationSections.h"
#include "Settings/Settings.h"
#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

// ReadHintWindow clamps the opacity into this range, so 0 in the file ends as 0.05 and 1.7 ends as
// 1.0. The lower bound is above zero to keep an enabled window from being read as fully
// transparent.
constexpr double kMinOpacity = 0.05;
constexpr double kMaxOpacity = 1.0;
// An upper bound only. The field is unsigned, so there is nothing to check below 0.
constexpr std::uint32_t kMaxKeepAfterReleaseMs = 2000;
// The older form held one font for all three lines; the note line was drawn 2 points smaller.
constexpr std::uint32_t kLegacyNoteSizeReduction = 2;

// LabelOf has to know each name listed here, because it takes a name it does not recognise for the
// note line.
constexpr std::string_view kLabelKeys[] = {"group_label", "action_label", "note_label"};
// These are the same keys that ReadLabelFont reads, and the two must stay in step: a file whose
// only flat key is not listed here is not recognised as the older form.
constexpr std::string_view kFlatFontKeys[] = {"font_family", "font_size_pt", "font_bold", "font_italic",
                                              "text_color_argb"};

IssueLocation BlockLocation(IssueLocationKind kind) {
    IssueLocation location;
    location.location_kind = kind;
    return location;
}

// Returns a reference into the record, so the caller reads straight into that line's font. Pass
// only names from kLabelKeys, since anything but the first two falls through to the note line.
HintLabelFont& LabelOf(HintWindowSettings& hintWindow, std::string_view key) {
    if (key == "group_label") return hintWindow.group_label;
    if (key == "action_label") return hintWindow.action_label;
    return hintWindow.note_label;
}

// Tells three shapes of the table apart. If at least one line table exists, only line tables are
// read. If there is none but a flat key is present, the one old font is spread over the three
// lines. With neither, the fonts stay as they were and only a rewrite is requested.
void ReadLabelFonts(const toml::table& table, HintWindowSettings& hintWindow, ConfigIssueList& issues,
                    const IssueLocation& location, bool& rewriteRequest) {
    // One line table is enough to choose the newer form: a file with `action_label` and a leftover
    // `font_family` takes this branch.
    const bool anyLabelTable =
        std::any_of(std::begin(kLabelKeys), std::end(kLabelKeys), [&](std::string_view key) { return FindTable(table, key); });
    if (anyLabelTable) {
        // The flat keys are left over from an older file and ignored once a line table exists.
        for (const std::string_view key : kLabelKeys) {
            // The child location gets the line's key with a dot, such as "group_label.", because
            // the three tables use the same key names and their issues could not be told apart
            // without it.
            if (const toml::table* label = FindTable(table, key)) {
                ReadLabelFont(*label, LabelOf(hintWindow, key), issues, location.Child(std::string(key) + "."),
                              rewriteRequest);
            } else {
                // This line keeps the font already in the record, and the rewrite adds the table
                // that is absent.
                rewriteRequest = true;
            }
        }
        // Without this return, leftover flat keys would go on to overwrite the fonts just read.
        return;
    }

    // Presence alone counts, whatever type the value has.
    const bool anyFlatKey = std::any_of(std::begin(kFlatFontKeys), std::end(kFlatFontKeys),
                                        [&](std::string_view key) { return table.contains(key); });
    // Set before the early return, because a table of neither form still lacks the three line
    // tables that WriteHintWindow puts out.
    rewriteRequest = true;
    if (!anyFlatKey) return;

    HintLabelFont font;  // the flat keys start from the group line's default, not from the record
    // The `hint_window` table itself is passed as if it were a line table. The location gets no
    // child prefix, since the flat keys sit directly in the block.
    ReadLabelFont(table, font, issues, location, rewriteRequest);
    hintWindow.group_label = font;
    hintWindow.action_label = font;
    // The first two lines must be assigned before this step, because `font` is changed in place. A
    // size of 12 becomes 10 and 3 becomes 1. Sizes of 2 and below become 1, as the unsigned
    // subtraction would otherwise give 0 or wrap round to a huge number.
    font.font_size_pt = font.font_size_pt > kLegacyNoteSizeReduction ? font.font_size_pt - kLegacyNoteSizeReduction : 1;
    hintWindow.note_label = std::move(font);
    issues.emplace_back(location, ConfigIssueCode::LegacyHintKeysConverted, "", std::string());
}

// A legacy owner key counts when its table is a table and the key holds a non-empty string.
std::string_view LegacyOwnerPlugin(const toml::table& document, std::string_view tableKey, std::string_view key) {
    const toml::table* table = FindTable(document, tableKey);
    if (!table) return {};
    // An absent table, an absent key and an empty string all give the same empty view, which the
    // caller takes as "not set". The result is a view and not a copy.
    return StringAt(*table, key).value_or(std::string_view());
}

}  // namespace

toml::table WriteLabelFont(const HintLabelFont& font) {
    toml::table table;
    table.insert_or_assign("font_family", base::Utf16ToUtf8(font.font_family));
    // TOML integers are signed 64-bit, so every 32-bit value fits after widening.
    table.insert_or_assign("font_size_pt", static_cast<std::int64_t>(font.font_size_pt));
    table.insert_or_assign("font_bold", font.font_bold);
    table.insert_or_assign("font_italic", font.font_italic);
    table.insert_or_assign("text_color_argb", ColorText(font.text_color_argb));
    return table;
}

// Serves both forms, with a line table or, for older files, with the whole `hint_window` table.
// The caller chooses the starting values through what `font` holds on entry.
void ReadLabelFont(const toml::table& table, HintLabelFont& font, ConfigIssueList& issues,
                   const IssueLocation& location, bool& rewriteRequest) {
    BlockRules rules(table, issues, location, rewriteRequest);
    rules.Text("font_family", font.font_family);
    rules.Unsigned("font_size_pt", font.font_size_pt);
    rules.Flag("font_bold", font.font_bold);
    rules.Flag("font_italic", font.font_italic);
    rules.Name("text_color_argb", font.text_color_argb, ParseColor);
}

// Writes the full set of keys whatever their values. The three line tables must be among them,
// because ReadLabelFonts requests another rewrite for as long as one is absent.
toml::table WriteHintWindow(const HintWindowSettings& hintWindow) {
    toml::table table;
    table.insert_or_assign("enabled", hintWindow.enabled);
    table.insert_or_assign("position", std::string(HintPositionName(hintWindow.position)));
    table.insert_or_assign("monitor", std::string(HintMonitorName(hintWindow.monitor)));
    table.insert_or_assign("custom_offset_x", static_cast<std::int64_t>(hintWindow.custom_offset_x));
    table.insert_or_assign("custom_offset_y", static_cast<std::int64_t>(hintWindow.custom_offset_y));
    table.insert_or_assign("follow_cursor_padding_px", static_cast<std::int64_t>(hintWindow.follow_cursor_padding_px));
    table.insert_or_assign("opacity", hintWindow.opacity);
    table.insert_or_assign("background_color_argb", ColorText(hintWindow.background_color_argb));
    table.insert_or_assign("group_label", WriteLabelFont(hintWindow.group_label));
    table.insert_or_assign("action_label", WriteLabelFont(hintWindow.action_label));
    table.insert_or_assign("note_label", WriteLabelFont(hintWindow.note_label));
    table.insert_or_assign("min_evaluation_time_ms", static_cast<std::int64_t>(hintWindow.min_evaluation_time_ms));
    table.insert_or_assign("min_evaluation_distance_px",
                           static_cast<std::int64_t>(hintWindow.min_evaluation_distance_px));
    table.insert_or_assign("min_points_before_show", static_cast<std::int64_t>(hintWindow.min_points_before_show));
    table.insert_or_assign("show_delay_ms", static_cast<std::int64_t>(hintWindow.show_delay_ms));
    table.insert_or_assign("keep_after_release_ms", static_cast<std::int64_t>(hintWindow.keep_after_release_ms));
    return table;
}

void ReadHintWindow(const toml::table& table, HintWindowSettings& hintWindow, ConfigIssueList& issues,
                    bool& rewriteRequest) {
    const IssueLocation location = BlockLocation(IssueLocationKind::HintWindow);
    BlockRules rules(table, issues, location, rewriteRequest);
    rules.Flag("enabled", hintWindow.enabled);
    rules.Name("position", hintWindow.position, ParseHintPosition);
    rules.Name("monitor", hintWindow.monitor, ParseHintMonitor);
    rules.Signed("custom_offset_x", hintWindow.custom_offset_x);
    rules.Signed("custom_offset_y", hintWindow.custom_offset_y);
    rules.Signed("follow_cursor_padding_px", hintWindow.follow_cursor_padding_px);
    rules.Float("opacity", hintWindow.opacity);
    // Applied to whatever the field holds after the read, so a value that was already in the
    // record is bounded as well.
    hintWindow.opacity = std::clamp(hintWindow.opacity, kMinOpacity, kMaxOpacity);
    rules.Name("background_color_argb", hintWindow.background_color_argb, ParseColor);
    // Gets the same table and not a child of it, because the font keys may lie flat beside the
    // others.
    ReadLabelFonts(table, hintWindow, issues, location, rewriteRequest);
    rules.Unsigned("min_evaluation_time_ms", hintWindow.min_evaluation_time_ms);
    rules.Signed("min_evaluation_distance_px", hintWindow.min_evaluation_distance_px);
    rules.Unsigned("min_points_before_show", hintWindow.min_points_before_show);
    rules.Unsigned("show_delay_ms", hintWindow.show_delay_ms);
    rules.Unsigned("keep_after_release_ms", hintWindow.keep_after_release_ms);
    // A longer time is shortened here without an issue: 5000 becomes 2000, while 0 stays 0.
    hintWindow.keep_after_release_ms = std::min(hintWindow.keep_after_release_ms, kMaxKeepAfterReleaseMs);
}

toml::table WriteDisplayMessage(const DisplayMessageSettings& displayMessage) {
    toml::table table;
    table.insert_or_assign("owner", std::string(PresentationOwnerName(displayMessage.owner)));
    return table;
}

void ReadDisplayMessage(const toml::table& table, DisplayMessageSettings& displayMessage, ConfigIssueList& issues,
                        bool& rewriteRequest) {
    BlockRules rules(table, issues, BlockLocation(IssueLocationKind::DisplayMessage), rewriteRequest);
    rules.Name("owner", displayMessage.owner, ParsePresentationOwner);
}

// Call this after the tables have been read into `settings`. The first step tests the `hint_owner`
// that was read and may switch off `enabled`, which a later read of `hint_window` could set again.
// The second step needs to know whether `renderer_plugin` already has a value.
void MigrateLegacyOwnerKeys(const toml::table& document, Settings& settings) {
    // Hints are switched off by the hint window's own flag, not by their owner.
    if (settings.gesture_trail.hint_owner == PresentationOwner::Disabled) {
        // Moving the owner away from Disabled keeps a later run from switching the hints off again
        // once they have been enabled.
        settings.gesture_trail.hint_owner = PresentationOwner::Internal;
        settings.hint_window.enabled = false;
    }
    // A renderer that is already set wins, and the old keys are then not looked at.
    if (!settings.renderer_plugin.empty()) return;
    // The order is the precedence, as one field replaces three keys. If `draw_owner_plugin` holds
    // "a" and `owner_plugin` holds "b", the result is "a" and "b" is dropped.
    constexpr struct {
        std::string_view table;
        std::string_view key;
    } kLegacyKeys[] = {{"gesture_trail", "draw_owner_plugin"},
                       {"gesture_trail", "hint_owner_plugin"},
                       {"display_message", "owner_plugin"}};
    for (const auto& legacy : kLegacyKeys) {
        const std::string_view plugin = LegacyOwnerPlugin(document, legacy.table, legacy.key);
        if (!plugin.empty()) {
            // Copied into a string of its own, so the record does not depend on the storage of the
            // document.
            settings.renderer_plugin = std::string(plugin);
            return;
        }
    }
}

}  // namespace vn::config
