/*
 * Converts the state records to TOML text and back, without touching a file. Each Format function
 * builds a table and has WithHeader print it behind its comment header; each Parse function gets
 * its table from ParseTable and returns an empty result when that fails. Both window lists are a
 * `window` array of tables walked by ForEachWindowTable, so a key renamed in a Format function
 * must be renamed in its Parse counterpart too.
 */
#include "Storage/StateFiles.h"

#include <optional>

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"
#include "Storage/ConfigPaths.h"
#include "Settings/ConfigText.h"

namespace vn::config {
namespace {

// The headers go verbatim in front of the TOML and are parsed again with it, so each of their
// lines must start with # or be blank; one stray line would make the whole state read as empty.
constexpr std::string_view kGestureProfileHeader =
    "# Vantrel gesture profile state -- deliberately kept\n"
    "# separate from config.toml (see Config\\GestureProfileState\n"
    "# for why). Regenerated in full on every save.\n"
    "\n";

constexpr std::string_view kMinimizedTrayHeader =
    "# Vantrel minimized-to-tray crash-recovery state --\n"
    "# deliberately kept separate from config.toml (see\n"
    "# Config\\MinimizedTrayState for why). Regenerated in full on\n"
    "# every save. Safe to delete while the app isn't running --\n"
    "# at worst, any window currently minimized to the tray won't be\n"
    "# recoverable if the app is then killed before you restore it.\n"
    "\n";

constexpr std::string_view kHiddenWindowHeader =
    "# Vantrel crash-recovery state for windows a script hid with WindowHide --\n"
    "# deliberately kept separate from config.toml (see Config\\HiddenWindowState).\n"
    "# Regenerated in full on every save. Safe to delete while the app isn't running.\n"
    "\n";

// Nothing comes back only for invalid TOML; an empty text is valid and gives an empty table. The
// table is moved out of the parse result, not copied.
std::optional<toml::table> ParseTable(std::string_view utf8Text, std::u16string_view sourcePath) {
    toml::parse_result parsed =
        sourcePath.empty() ? toml::parse(utf8Text) : toml::parse(utf8Text, base::Utf16ToUtf8(sourcePath));
    if (!parsed) return std::nullopt;
    return std::move(parsed).table();
}

std::string WithHeader(std::string_view header, toml::table root) {
    std::string text(header);
    text += PrintTomlDocument(std::move(root));
    text += '\n';
    return text;
}

// Each table element of the root's `window` array, in order; anything else is skipped.
template <typename Visit>
void ForEachWindowTable(const toml::table& root, Visit visit) {
    // Null both when `window` is absent and when it is not an array, such as a single [window]
    // table; either way there are no entries.
    const toml::array* windows = root.get_as<toml::array>("window");
    if (!windows) return;
    for (const toml::node& element : *windows)
        if (const toml::table* table = element.as_table()) visit(*table);
}

// TOML integers are signed 64-bit, so the Format functions cast the handle to signed and this
// casts it back without losing a bit: 0xFFFFFFFFFFFFFFFF is written as -1 and reads back
// unchanged. A missing or non-integer key gives nothing, which stays distinct from a stored 0.
std::optional<std::uint64_t> HandleValue(const toml::table& table) {
    const toml::value<std::int64_t>* hwnd = table.get_as<std::int64_t>("hwnd");
    if (!hwnd) return std::nullopt;
    return static_cast<std::uint64_t>(hwnd->get());
}

// A missing key, a non-string value and an empty string all give an empty text, so callers that
// require the key test for empty.
std::u16string TextValue(const toml::table& table, std::string_view key) {
    const toml::value<std::string>* text = table.get_as<std::string>(key);
    return text ? base::Utf8ToUtf16(text->get()) : std::u16string();
}

}  // namespace

std::u16string GestureProfileStatePath(std::u16string_view configPath) {
    return FileBesideConfig(configPath, kGestureProfileStateName);
}

std::string FormatGestureProfileState(std::string_view activeProfileIdUtf8) {
    toml::table root;
    root.insert_or_assign("active_profile_id", std::string(activeProfileIdUtf8));
    return WithHeader(kGestureProfileHeader, std::move(root));
}

std::string ParseGestureProfileState(std::string_view utf8Text, std::u16string_view sourcePath) {
    const std::optional<toml::table> root = ParseTable(utf8Text, sourcePath);
    if (!root) return {};
    const toml::value<std::string>* id = root->get_as<std::string>("active_profile_id");
    return id ? id->get() : std::string();
}

std::string FormatMinimizedTrayState(const std::vector<MinimizedTrayEntry>& entries) {
    toml::array windows;
    for (const MinimizedTrayEntry& entry : entries) {
        toml::table window;
        window.insert_or_assign("hwnd", static_cast<std::int64_t>(entry.hwnd));
        window.insert_or_assign("exe_path", base::Utf16ToUtf8(entry.exe_path));
        window.insert_or_assign("title", base::Utf16ToUtf8(entry.title));
        window.insert_or_assign("left", static_cast<std::int64_t>(entry.left));
        window.insert_or_assign("top", static_cast<std::int64_t>(entry.top));
        window.insert_or_assign("right", static_cast<std::int64_t>(entry.right));
        window.insert_or_assign("bottom", static_cast<std::int64_t>(entry.bottom));
        windows.push_back(std::move(window));
    }
    toml::table root;
    root.insert_or_assign("window", std::move(windows));
    return WithHeader(kMinimizedTrayHeader, std::move(root));
}

std::vector<MinimizedTrayEntry> ParseMinimizedTrayState(std::string_view utf8Text, std::u16string_view sourcePath) {
    std::vector<MinimizedTrayEntry> entries;
    const std::optional<toml::table> root = ParseTable(utf8Text, sourcePath);
    if (!root) return entries;
    ForEachWindowTable(*root, [&entries](const toml::table& window) {
        const std::optional<std::uint64_t> hwnd = HandleValue(window);
        if (!hwnd) return;
        MinimizedTrayEntry entry;
        entry.hwnd = *hwnd;
        entry.exe_path = TextValue(window, "exe_path");
        // Returning here leaves only this entry out; the walk goes on with the next one. The title
        // may be empty, the path may not.
        if (entry.exe_path.empty()) return;
        entry.title = TextValue(window, "title");
        // Each side falls back to 0 on its own when it is missing or does not fit 32 bits: left =
        // 3000000000 reads as 0, while top = 40 beside it is kept. Negative coordinates are read
        // as they are.
        entry.left = window["left"].value_or(std::int32_t{0});
        entry.top = window["top"].value_or(std::int32_t{0});
        entry.right = window["right"].value_or(std::int32_t{0});
        entry.bottom = window["bottom"].value_or(std::int32_t{0});
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::string FormatHiddenWindowState(const std::vector<HiddenWindowEntry>& entries) {
    toml::array windows;
    for (const HiddenWindowEntry& entry : entries) {
        toml::table window;
        window.insert_or_assign("hwnd", static_cast<std::int64_t>(entry.hwnd));
        window.insert_or_assign("exe_path", base::Utf16ToUtf8(entry.exe_path));
        windows.push_back(std::move(window));
    }
    toml::table root;
    root.insert_or_assign("window", std::move(windows));
    return WithHeader(kHiddenWindowHeader, std::move(root));
}

std::vector<HiddenWindowEntry> ParseHiddenWindowState(std::string_view utf8Text, std::u16string_view sourcePath) {
    std::vector<HiddenWindowEntry> entries;
    const std::optional<toml::table> root = ParseTable(utf8Text, sourcePath);
    if (!root) return entries;
    ForEachWindowTable(*root, [&entries](const toml::table& window) {
        const std::optional<std::uint64_t> hwnd = HandleValue(window);
        // Catches a missing or non-string path before the entry is built; a path that is present
        // but empty is dropped by the test after it.
        if (!hwnd || !window.get_as<std::string>("exe_path")) return;
        HiddenWindowEntry entry{*hwnd, TextValue(window, "exe_path")};
        if (entry.exe_path.empty()) return;
        entries.push_back(std::move(entry));
    });
    return entries;
}

}  // namespace vn::config
