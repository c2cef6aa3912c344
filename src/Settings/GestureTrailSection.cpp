// The `gesture_trail` table: who draws the trail and shows hints, and how the built-in trail looks.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Settings/BlockRules.h"
#include "Settings/ButtonNumber.h"
#include "Settings/Color.h"
#include "Settings/Enumerations.h"
#include "Settings/PresentationSections.h"
#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

constexpr double kMinOpacity = 0.05;
constexpr double kMaxOpacity = 1.0;
// The overlay window keys out this RGB colour (magenta).
constexpr ColorArgb kTransparencyKeyRgb = 0x00FF00FF;
// Drops the alpha byte, so colours are compared by red, green and blue alone.
constexpr ColorArgb kRgbMask = 0x00FFFFFF;

// The draw key has no trail colour or width of its own: only the five mouse buttons name an entry.
std::optional<ButtonNumber> ParseEntryButton(std::string_view name) {
    // ParseButtonName can also return the draw key, which is why a successful parse is not enough
    // here.
    const auto button = ParseButtonName(name);
    if (!button || *button == kButtonKey) return std::nullopt;
    return button;
}

// The entry's `button` as text: a missing key or another type counts as the empty text.
std::string_view EntryText(const toml::table& table, std::string_view key) {
    // The result is a view, not a copy, so callers turn it into a string before storing it in an
    // issue.
    return StringAt(table, key).value_or(std::string_view());
}

template <typename Entry, typename Writer>
toml::array WriteList(const std::vector<Entry>& list, Writer writer) {
    toml::array array;
    for (const Entry& entry : list) array.push_back(writer(entry));
    return array;
}

// Passes the tables of the array to reader, which appends to list itself or drops the entry.
// Entries already in list stay in front, and a missing array changes nothing.
template <typename Entry, typename Reader>
void ReadList(const toml::table& table, std::string_view key, std::vector<Entry>& list, ConfigIssueList& issues,
              const IssueLocation& location, Reader reader) {
    const toml::array* array = FindArray(table, key);
    if (!array) return;
    for (const toml::node& element : *array)
        if (const toml::table* entry = element.as_table()) reader(*entry, list, issues, location);
}

}  // namespace

// Keeps a trail colour from matching the overlay's key colour, since pixels of that colour would
// be keyed out and the trail would not show. Other colours come back unchanged and without an
// issue.
ColorArgb NudgeTransparencyKeyColor(ColorArgb color, ConfigIssueList& issues, const IssueLocation& location,
                                    std::string_view keyPath) {
    if ((color & kRgbMask) != kTransparencyKeyRgb) return color;
    // Recorded before the change, so the issue shows the colour as it was read.
    issues.emplace_back(location, ConfigIssueCode::TrailColorAdjusted, keyPath, ColorText(color));
    // Flips the lowest blue bit and leaves alpha alone: 0xFFFF00FF becomes 0xFFFF00FE, a
    // difference the eye does not notice.
    return color ^ 1u;
}

// Button and colour are written as text, the form ReadColorsByButton parses back.
toml::table WriteColorsByButton(const ButtonColor& entry) {
    toml::table table;
    table.insert_or_assign("button", std::string(ButtonName(entry.button)));
    table.insert_or_assign("color_argb", ColorText(entry.color_argb));
    return table;
}

toml::table WriteWidthsByButton(const ButtonWidth& entry) {
    toml::table table;
    table.insert_or_assign("button", std::string(ButtonName(entry.button)));
    table.insert_or_assign("width_px", static_cast<std::int64_t>(entry.width_px));
    return table;
}

// Appends one entry, or records one issue and appends nothing. The button is checked first, so an
// entry with both values bad reports only the button. A button named twice gives two entries, in
// file order.
void ReadColorsByButton(const toml::table& table, std::vector<ButtonColor>& list, ConfigIssueList& issues,
                        const IssueLocation& location) {
    const std::string_view buttonText = EntryText(table, "button");
    const auto button = ParseEntryButton(buttonText);
    if (!button) {
        issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "colors_by_button.button",
                            std::string(buttonText));
        return;
    }
    const std::string_view colorText = EntryText(table, "color_argb");
    const auto color = ParseColor(colorText);
    if (!color) {
        issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "colors_by_button.color_argb",
                            std::string(colorText));
        return;
    }
    // The path ends in the button's text from the file, so an adjusted colour can be told apart
    // from those of other buttons.
    const std::string keyPath = "colors_by_button." + std::string(buttonText);
    list.push_back({*button, NudgeTransparencyKeyColor(*color, issues, location, keyPath)});
}

// Follows the same steps as ReadColorsByButton: button first, then the value, with one issue at
// most for an entry.
void ReadWidthsByButton(const toml::table& table, std::vector<ButtonWidth>& list, ConfigIssueList& issues,
                        const IssueLocation& location) {
    const std::string_view buttonText = EntryText(table, "button");
    const auto button = ParseEntryButton(buttonText);
    if (!button) {
        issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "widths_by_button.button",
                            std::string(buttonText));
        return;
    }
    // Without an issue list any unusable width reads as 0, which the check below reports.
    const std::int32_t width = ReadInt32InRange(table, "width_px", 0, INT32_MIN, INT32_MAX, location, nullptr);
    // Zero and negative widths are refused, so each width added here is at least 1. A width_px of
    // -3 is reported with the text "-3"; a missing one is reported with "0".
    if (width <= 0) {
        issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, "widths_by_button.width_px",
                            std::to_string(width));
        return;
    }
    list.push_back({*button, width});
}

// Enumerations and colours go out as text and pixel values as 64-bit integers, the integer type of
// TOML. A key added here needs its counterpart in ReadGestureTrail, or its value is lost on the
// next load.
toml::table WriteGestureTrail(const GestureTrailSettings& gestureTrail) {
    toml::table table;
    table.insert_or_assign("draw_owner", std::string(PresentationOwnerName(gestureTrail.draw_owner)));
    table.insert_or_assign("hint_owner", std::string(PresentationOwnerName(gestureTrail.hint_owner)));
    table.insert_or_assign("lower_surface_when_idle", gestureTrail.lower_surface_when_idle);
    table.insert_or_assign("min_draw_distance_px", static_cast<std::int64_t>(gestureTrail.min_draw_distance_px));
    table.insert_or_assign("line_width_px", static_cast<std::int64_t>(gestureTrail.line_width_px));
    table.insert_or_assign("max_visible_length_px", static_cast<std::int64_t>(gestureTrail.max_visible_length_px));
    table.insert_or_assign("default_color_argb", ColorText(gestureTrail.default_color_argb));
    table.insert_or_assign("opacity", gestureTrail.opacity);
    table.insert_or_assign("colors_by_button", WriteList(gestureTrail.colors_by_button, WriteColorsByButton));
    table.insert_or_assign("widths_by_button", WriteList(gestureTrail.widths_by_button, WriteWidthsByButton));
    return table;
}

// Updates the record in place. The single values are read through BlockRules, which shares the
// table, issue list, location and rewrite request; the default colour and the two lists need the
// colour and button checks of this file and are handled separately.
void ReadGestureTrail(const toml::table& table, GestureTrailSettings& gestureTrail, ConfigIssueList& issues,
                      bool& rewriteRequest) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::GestureTrail;
    BlockRules rules(table, issues, location, rewriteRequest);
    rules.Flag("lower_surface_when_idle", gestureTrail.lower_surface_when_idle);
    rules.Name("draw_owner", gestureTrail.draw_owner, ParsePresentationOwner);
    rules.Name("hint_owner", gestureTrail.hint_owner, ParsePresentationOwner);
    rules.Signed("min_draw_distance_px", gestureTrail.min_draw_distance_px);
    rules.Signed("line_width_px", gestureTrail.line_width_px);
    rules.Signed("max_visible_length_px", gestureTrail.max_visible_length_px);
    // Runs after the read because Signed is given no lower limit: -5 becomes 0, and 200 stays 200.
    gestureTrail.max_visible_length_px = std::max(gestureTrail.max_visible_length_px, 0);
    rules.Float("opacity", gestureTrail.opacity);
    // The lower limit keeps the trail from vanishing altogether: 0 becomes 0.05, and 1.5 becomes
    // 1.
    gestureTrail.opacity = std::clamp(gestureTrail.opacity, kMinOpacity, kMaxOpacity);

    if (rules.Present("default_color_argb")) {
        if (const auto text = StringAt(table, "default_color_argb")) {
            if (const auto color = ParseColor(*text)) {
                // Assigned only once the text has parsed, so a bad colour leaves the earlier one
                // in place. The default colour gets the same adjustment as the colours by button.
                gestureTrail.default_color_argb =
                    NudgeTransparencyKeyColor(*color, issues, location, "default_color_argb");
            } else {
                issues.emplace_back(location, ConfigIssueCode::InvalidValue, "default_color_argb", std::string(*text));
            }
        }
    }

    // The two lists are written even when empty, but an older file without them is complete as it is.
    ReadList(table, "colors_by_button", gestureTrail.colors_by_button, issues, location, ReadColorsByButton);
    // Appends like the list above, so reading twice into one record would double its entries.
    ReadList(table, "widths_by_button", gestureTrail.widths_by_button, issues, location, ReadWidthsByButton);
}

}  // namespace vn::config
