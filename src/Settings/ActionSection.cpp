/*
 * Converts actions and their bodies to and from TOML tables. ReadAction settles the id first,
 * because issue locations, the default name and the comment pairing depend on it, then reads the
 * triggers and hands the nested script table to ReadActionBody. Reading is tolerant: a bad trigger
 * or time-out is left out while the rest of the action is kept. The body functions work without an
 * action, so other sections can use them for their own script tables.
 */
#include "Settings/ActionSection.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Settings/TomlValue.h"
#include "Settings/TriggerSection.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

constexpr std::string_view kBodySuffix = "_body";
// A plugin time-out is handed on as a signed 32-bit count of milliseconds.
constexpr std::int64_t kMaxPluginTimeoutMs = 2147483647;

// These engines have their own fields in ActionBody, so their keys must not end up in
// plugin_bodies as well.
bool IsBuiltInEngine(std::string_view engine) { return engine == "steps" || engine == "script" || engine == "ahk"; }

toml::array WriteTexts(const std::vector<std::string>& texts) {
    toml::array array;
    for (const std::string& text : texts) array.push_back(text);
    return array;
}

// The string elements of an array, in order, empty and repeated ones included.
std::vector<std::string> ReadTexts(const toml::array* array) {
    std::vector<std::string> texts;
    if (!array) return texts;
    for (const toml::node& element : *array)
        if (const auto text = StringValue(&element)) texts.emplace_back(*text);
    return texts;
}

}  // namespace

toml::table WriteAction(const Action& action) {
    toml::table table;
    table.insert_or_assign("id", action.id);
    table.insert_or_assign("name", action.name);
    table.insert_or_assign("category", action.category);
    table.insert_or_assign("enabled", action.enabled);
    table.insert_or_assign("note", action.note);
    toml::array triggers;
    for (const Trigger& trigger : action.triggers) triggers.push_back(WriteTrigger(trigger));
    table.insert_or_assign("triggers", std::move(triggers));
    table.insert_or_assign("script", WriteActionBody(action.body));
    table.insert_or_assign("profile_ids", WriteTexts(action.profile_ids));
    return table;
}

void ReadAction(const toml::table& table, ApplicationGroup& group, ActionCommentRecorder& comments,
                ConfigIssueList& issues) {
    IssueLocation location;
    location.location_kind = IssueLocationKind::Action;
    location.owner_id = group.id;

    Action action;
    ReadText(table, "id", action.id);
    // Nothing has been added to the group or the recorder yet, so leaving here keeps the two in
    // step.
    if (action.id.empty()) {
        issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        return;
    }
    location.item_id = action.id;
    // The id stands in as the name and remains when the table has no name.
    action.name = action.id;
    ReadText(table, "name", action.name);
    ReadText(table, "category", action.category);
    ReadFlag(table, "enabled", action.enabled);
    ReadText(table, "note", action.note);

    if (const toml::array* triggers = FindArray(table, "triggers")) {
        for (const toml::node& element : *triggers) {
            const toml::table* entry = element.as_table();
            if (!entry) continue;
            Trigger trigger;
            // A fresh Trigger is used for each entry, so values from a rejected one cannot leak
            // into the next.
            if (ReadTrigger(*entry, trigger, issues, location)) action.triggers.push_back(std::move(trigger));
        }
    }
    if (const toml::table* script = FindTable(table, "script"))
        ReadActionBody(*script, action.body, issues, location.Child("script."));
    action.profile_ids = ReadTexts(FindArray(table, "profile_ids"));

    // Called for uncommented actions too, with an empty text. Skipping them would shift the count,
    // and a later comment would land on the wrong action of the same ids.
    comments.Add(group.id, action.id, StringAt(table, "comments").value_or(std::string_view()));
    group.actions.push_back(std::move(action));
}

toml::table WriteActionBody(const ActionBody& body) {
    toml::table table;
    table.insert_or_assign("engine", body.engine);
    table.insert_or_assign("steps_body", body.steps_body);
    table.insert_or_assign("script_body", body.script_body);
    table.insert_or_assign("ahk_body", body.ahk_body);
    // The suffix turns an engine key such as "lua" into "lua_body", the form that ReadActionBody
    // takes apart again.
    for (const auto& [engine, text] : body.plugin_bodies) table.insert_or_assign(engine + std::string(kBodySuffix), text);
    if (body.plugin_timeout_ms) table.insert_or_assign("plugin_timeout_ms", static_cast<std::int64_t>(*body.plugin_timeout_ms));
    // The field defaults to true, so a missing key reads back as true into a default body.
    if (!body.ahk_wait) table.insert_or_assign("ahk_wait", false);
    return table;
}

void ReadActionBody(const toml::table& table, ActionBody& body, ConfigIssueList& issues, const IssueLocation& location) {
    ReadText(table, "engine", body.engine);
    ReadText(table, "steps_body", body.steps_body);
    ReadText(table, "script_body", body.script_body);
    ReadText(table, "ahk_body", body.ahk_body);
    ReadFlag(table, "ahk_wait", body.ahk_wait);

    for (const auto& [key, value] : table) {
        const std::string_view name = key.str();
        // The length test refuses the bare key "_body", which would give an empty engine key.
        // "lua_body" has 8 characters and the suffix 5, which leaves "lua".
        if (name.size() <= kBodySuffix.size() || !name.ends_with(kBodySuffix)) continue;
        const std::string_view engine = name.substr(0, name.size() - kBodySuffix.size());
        if (IsBuiltInEngine(engine)) continue;
        if (const auto text = StringValue(&value)) body.plugin_bodies[std::string(engine)] = std::string(*text);
    }

    const IntegerLike timeout = IntegerLikeValue(FindNode(table, "plugin_timeout_ms"));
    if (timeout.state == NumberState::Unusable) {
        issues.emplace_back(location, ConfigIssueCode::InvalidValue, "plugin_timeout_ms", timeout.text);
    } else if (timeout.state == NumberState::Value) {
        // Both ends are included: 2147483647 is taken and 2147483648 is reported. The range also
        // makes the cast to 32 bits lossless. A refused number leaves the time-out as the caller
        // gave it.
        if (timeout.value >= 0 && timeout.value <= kMaxPluginTimeoutMs) {
            body.plugin_timeout_ms = static_cast<std::uint32_t>(timeout.value);
        } else {
            issues.emplace_back(location, ConfigIssueCode::InvalidValue, "plugin_timeout_ms", std::to_string(timeout.value));
        }
    }

    // The older form kept one `body` text for the selected engine.
    if (const auto legacy = StringAt(table, "body")) {
        // The test is for the key, not for its text, so a steps_body that is present but empty
        // still wins over the older text. The engine must have been read by now, as it decides
        // which field receives the text.
        if (body.engine == "steps" && !table.contains("steps_body")) {
            body.steps_body = std::string(*legacy);
        } else if (body.engine == "script" && !table.contains("script_body")) {
            body.script_body = std::string(*legacy);
        } else if (body.engine == "ahk" && !table.contains("ahk_body")) {
            body.ahk_body = std::string(*legacy);
        }
    }
}

}  // namespace vn::config
