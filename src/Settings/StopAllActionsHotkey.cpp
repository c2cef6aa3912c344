/*
 * Converts one entry of the general table between its TOML shape and the StopAllActionsHotkey
 * record. The writer emits either false or a table; the reader accepts both and assigns to the
 * record only after every check has passed, so a rejected entry leaves the previous hotkey in
 * force.
 */
#include "Settings/StopAllActionsHotkey.h"

#include "Settings/KeyNames.h"
#include "Settings/ModifierList.h"
#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

constexpr std::string_view kKey = "stop_all_actions_hotkey";
// Shift alone is no safe combination for a system-wide hotkey.
constexpr ModifierBits kRequiredModifiers = kModifierCtrl | kModifierAlt | kModifierWin;

IssueLocation GeneralLocation() {
    IssueLocation location;
    location.location_kind = IssueLocationKind::General;
    return location;
}

}  // namespace

void WriteStopAllActionsHotkey(toml::table& general, const StopAllActionsHotkey& hotkey) {
    // The key combination is not stored while disabled, so reading the false back leaves whatever
    // combination the record already held.
    if (!hotkey.enabled) {
        general.insert_or_assign(kKey, false);
        return;
    }
    toml::table table;
    table.insert_or_assign("modifiers", WriteModifierList(hotkey.hotkey.modifiers));
    table.insert_or_assign("key", KeyNameText(hotkey.hotkey.key));
    general.insert_or_assign(kKey, std::move(table));
}

void ReadStopAllActionsHotkey(const toml::table& general, StopAllActionsHotkey& hotkey, ConfigIssueList& issues) {
    const IssueLocation location = GeneralLocation();
    const toml::node* node = FindNode(general, kKey);
    if (!node) return;
    // Integers count as booleans here: 0 disables the hotkey like false, while 1 is reported like
    // true, since neither names a combination to enable.
    if (const auto flag = BoolLikeValue(node)) {
        if (!*flag) {
            hotkey.enabled = false;
        } else {
            issues.emplace_back(location, ConfigIssueCode::InvalidValue, kKey, "true");
        }
        return;
    }
    const toml::table* table = node->as_table();
    if (!table) {
        issues.emplace_back(location, ConfigIssueCode::InvalidValue, kKey, std::string());
        return;
    }
    const IssueLocation inner = location.Child("stop_all_actions_hotkey.");
    // A missing or non-string key becomes empty text and goes through the same parse.
    const std::string keyText(StringAt(*table, "key").value_or(std::string_view()));
    const auto key = ParseKeyName(keyText);
    if (!key) {
        issues.emplace_back(inner, ConfigIssueCode::InvalidValue, "key", keyText);
        return;
    }
    const ModifierBits modifiers = ReadTriggerModifiers(*table, inner, "modifiers", issues);
    // One of the three bits is enough: ctrl+shift passes, shift alone leaves 0.
    if (!(modifiers & kRequiredModifiers)) {
        issues.emplace_back(location, ConfigIssueCode::StopAllHotkeyInvalid, kKey, KeyComboText(modifiers, *key));
        return;
    }
    // Only modifiers and key come from the document; the other parts are fixed here, which is why
    // the writer leaves them out.
    hotkey.hotkey = HotkeySpec{modifiers, *key, HotkeyMode::Registered, true, ModifierHandling::ReleaseAndRestore};
    hotkey.enabled = true;
}

}  // namespace vn::config
