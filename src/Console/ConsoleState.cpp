/*
 * Converts the console's state to and from TOML text. Saving goes from ToTable through Write;
 * loading goes through Parse, which starts from a default ConsoleState and overwrites only what
 * the table supplies in a usable form. ParseText and Load turn failures into defaults, while
 * ConsoleStateText::LoadStateText also reports them, which the protected-file operations need to
 * tell a bad text from a good one. ToTable and Parse must agree on the key names, or a setting is
 * lost between runs.
 */
#include "Console/ConsoleState.h"

#include <algorithm>
#include <limits>

#include "Settings/ConfigText.h"
#include "Settings/TomlValue.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app {
namespace {

// These are TOML comment lines, so the parser skips them when the file is read back.
constexpr std::string_view kHeader =
    "# Vantrel diagnostic console state\n"
    "# Regenerated on every save -- the Script tab's typed text, kept separate\n"
    "# from config.toml (see App\\Diagnostics\\ConsoleSettingsStore for why).\n"
    "\n";

// Keeps the low 32 bits of an integer instead of rejecting one that is too large: 4294967295
// becomes -1 and 4294967301 becomes 5. The step through unsigned types makes the cut explicit.
// Nothing is returned when the node does not convert to a number, so callers keep their default.
std::optional<std::int32_t> LowBits(const toml::table& table, std::string_view key) {
    const config::IntegerLike value = config::IntegerLikeValue(config::FindNode(table, key));
    if (value.state != config::NumberState::Value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.value)));
}

}  // namespace

bool SameConsoleState(const ConsoleState& a, const ConsoleState& b) {
    if (a.scriptText != b.scriptText || a.hasWindowRect != b.hasWindowRect) return false;
    // The flags are equal from here on. Without a rectangle the coordinates and windowMaximized
    // are ignored, just as ToTable leaves them out, so leftover values there do not cause a save.
    if (a.hasWindowRect &&
        (a.windowLeft != b.windowLeft || a.windowTop != b.windowTop || a.windowRight != b.windowRight ||
         a.windowBottom != b.windowBottom || a.windowMaximized != b.windowMaximized))
        return false;
    return a.selectedTab == b.selectedTab && a.showScriptConsole == b.showScriptConsole &&
           a.scriptSplitRatio == b.scriptSplitRatio;
}

ConsoleState ConsoleSettingsStore::Parse(const toml::table& table) {
    ConsoleState state;
    if (const auto text = config::StringAt(table, "script_text")) state.scriptText = std::string(*text);
    const auto left = LowBits(table, "window_left");
    const auto top = LowBits(table, "window_top");
    const auto right = LowBits(table, "window_right");
    const auto bottom = LowBits(table, "window_bottom");
    // All four coordinates or none: if window_right is missing or of a wrong type, the other three
    // are dropped, window_maximized is not read and hasWindowRect stays false.
    if (left && top && right && bottom) {
        state.windowLeft = *left;
        state.windowTop = *top;
        state.windowRight = *right;
        state.windowBottom = *bottom;
        state.windowMaximized = config::BoolLikeValue(config::FindNode(table, "window_maximized")).value_or(false);
        state.hasWindowRect = true;
    }
    if (const auto tab = LowBits(table, "selected_tab")) state.selectedTab = *tab;
    state.showScriptConsole = config::BoolLikeValue(config::FindNode(table, "show_script_console")).value_or(true);
    const config::FloatLike ratio = config::FloatLikeValue(config::FindNode(table, "script_split_ratio"));
    if (ratio.state == config::NumberState::Value) {
        // A finite double beyond the float range has no float value; the layout bounds it anyway.
        constexpr double kMax = std::numeric_limits<float>::max();
        // A value such as 1e300 becomes the largest float. Without the clamp the cast would be
        // undefined behaviour, as the value lies outside the float range.
        state.scriptSplitRatio = static_cast<float>(std::clamp(ratio.value, -kMax, kMax));
    }
    return state;
}

toml::table ConsoleSettingsStore::ToTable(const ConsoleState& state) {
    toml::table table;
    table.insert("script_text", state.scriptText);
    if (state.hasWindowRect) {
        // TOML integers are 64-bit. Widening keeps the sign, so a window at -8 on a monitor to the
        // left comes back from LowBits as -8.
        table.insert("window_left", static_cast<std::int64_t>(state.windowLeft));
        table.insert("window_top", static_cast<std::int64_t>(state.windowTop));
        table.insert("window_right", static_cast<std::int64_t>(state.windowRight));
        table.insert("window_bottom", static_cast<std::int64_t>(state.windowBottom));
        table.insert("window_maximized", state.windowMaximized);
    }
    table.insert("selected_tab", static_cast<std::int64_t>(state.selectedTab));
    table.insert("show_script_console", state.showScriptConsole);
    // Widening a float to double is exact, so casting the same double back in Parse gives the
    // identical float, and SameConsoleState can compare ratios with ==.
    table.insert("script_split_ratio", static_cast<double>(state.scriptSplitRatio));
    return table;
}

// Printed as config.toml is, by the program's own printer: the library's formatter writes a text that
// starts with a line break as a multi-line string whose first line break the reader then drops, and a
// text holding three single quotes and a line break as a file that no longer parses at all, which would
// lose every console setting at the next start.
std::string ConsoleSettingsStore::Write(const ConsoleState& state) {
    std::string text(kHeader);
    text += config::PrintTomlDocument(ToTable(state));
    return text;
}

ConsoleState ConsoleSettingsStore::ParseText(std::string_view utf8Text) {
    toml::parse_result parsed = toml::parse(utf8Text);
    // The caller cannot tell this result from a file holding only defaults; LoadStateText is the
    // variant that says so.
    if (!parsed) return {};
    return Parse(parsed.table());
}

ConsoleState ConsoleSettingsStore::Load(std::u16string_view path) {
    config::FileBytes file = config::ReadFileBytes(path, config::kMaxProtectedTextSize);
    if (file.outcome != config::FileBytesOutcome::Read) return {};
    return ParseText(file.bytes);
}

bool ConsoleStateText::LoadStateText(std::string_view utf8Text) {
    toml::parse_result parsed = toml::parse(utf8Text);
    if (!parsed) {
        // The state held before does not survive a failed load: it goes back to defaults, so
        // CurrentStateText then writes those.
        state_ = {};
        return false;
    }
    state_ = ConsoleSettingsStore::Parse(parsed.table());
    return true;
}

}  // namespace vn::app
