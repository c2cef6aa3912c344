/*
 * Turns plugin registrations and snippets into TOML tables and back. Texts held as UTF-16 are
 * converted to UTF-8 on writing and back on reading, while ids and other byte strings are copied
 * as they are. Each reader checks its required keys before it fills the record, and returns false
 * when one is missing or empty. A snippet's body is passed on to the action body functions under
 * the key "script".
 */
#include "Settings/PluginSections.h"

#include <cstdint>
#include <string>

#include "Base/Text/Utf.h"
#include "Settings/ActionSection.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

// A key that is no string counts as missing, which is the empty text.
std::string_view TextAt(const toml::table& table, std::string_view key) {
    return StringAt(table, key).value_or(std::string_view());
}

}  // namespace

toml::table WritePluginRegistration(const PluginRegistration& plugin) {
    toml::table table;
    table.insert_or_assign("id", plugin.id);
    table.insert_or_assign("display_name", base::Utf16ToUtf8(plugin.display_name));
    table.insert_or_assign("exe_path", base::Utf16ToUtf8(plugin.exe_path));
    table.insert_or_assign("channel_name", base::Utf16ToUtf8(plugin.channel_name));
    table.insert_or_assign("enabled", plugin.enabled);
    table.insert_or_assign("auto_disabled_due_to_failure", plugin.auto_disabled_due_to_failure);
    // These three keys are written only when they differ from empty or false. Reading a table
    // without them gives the same values back, so nothing is lost.
    if (!plugin.builtin_prefix.empty()) table.insert_or_assign("builtin_prefix", plugin.builtin_prefix);
    if (!plugin.engine_key.empty()) table.insert_or_assign("engine_key", plugin.engine_key);
    if (plugin.allow_engine_callbacks) table.insert_or_assign("allow_engine_callbacks", true);
    // TOML integers are signed 64-bit, so the widening keeps every 32-bit value positive, the top
    // bit included.
    table.insert_or_assign("last_known_claims", static_cast<std::int64_t>(plugin.last_known_claims));
    return table;
}

bool ReadPluginRegistration(const toml::table& table, PluginRegistration& plugin, ConfigIssueList& issues) {
    // The host cannot start or reach a plugin without these three.
    const std::string_view id = TextAt(table, "id");
    const std::string_view exePath = TextAt(table, "exe_path");
    const std::string_view channelName = TextAt(table, "channel_name");
    // Leaves before `plugin` is touched and without recording an issue; the caller reports the
    // incomplete entry.
    if (id.empty() || exePath.empty() || channelName.empty()) return false;
    plugin.id = std::string(id);
    plugin.exe_path = base::Utf8ToUtf16(exePath);
    plugin.channel_name = base::Utf8ToUtf16(channelName);

    plugin.display_name = base::Utf8ToUtf16(TextAt(table, "display_name"));
    ReadFlag(table, "enabled", plugin.enabled);
    ReadFlag(table, "auto_disabled_due_to_failure", plugin.auto_disabled_due_to_failure);
    plugin.builtin_prefix = std::string(TextAt(table, "builtin_prefix"));
    plugin.engine_key = std::string(TextAt(table, "engine_key"));
    // Callbacks into the program are granted only by an explicit yes.
    plugin.allow_engine_callbacks = BoolLikeValue(FindNode(table, "allow_engine_callbacks")).value_or(false);

    IssueLocation location;
    location.location_kind = IssueLocationKind::Plugins;
    plugin.last_known_claims = ReadUInt32(table, "last_known_claims", 0, location, &issues);
    return true;
}

toml::table WriteSnippet(const Snippet& snippet) {
    toml::table table;
    table.insert_or_assign("id", snippet.id);
    table.insert_or_assign("name", snippet.name);
    table.insert_or_assign("category", snippet.category);
    table.insert_or_assign("script", WriteActionBody(snippet.body));
    return table;
}

bool ReadSnippet(const toml::table& table, Snippet& snippet, ConfigIssueList& issues) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::Snippet;
    const std::string_view id = TextAt(table, "id");
    if (id.empty()) {
        // The location carries no item id here, as the missing id is the very thing reported.
        issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        return false;
    }
    snippet.id = std::string(id);
    // The id stands in only when the name is missing or not a string; a name that is an empty
    // string stays empty.
    snippet.name = std::string(StringAt(table, "name").value_or(id));
    snippet.category = std::string(TextAt(table, "category"));
    // Without a script table the snippet is still accepted, and its body stays as the caller
    // passed it in.
    if (const toml::table* script = FindTable(table, "script")) {
        // Set before the body is read, so that issues raised inside it name this snippet.
        location.item_id = snippet.id;
        ReadActionBody(*script, snippet.body, issues, location.Child("script."));
    }
    return true;
}

}  // namespace vn::config
