/*
 * Turns an action body into a TOML table and back. Both directions share one key suffix, so a
 * plugin text written under its engine name plus that suffix is found again by scanning the table
 * for the suffix. Reading takes the engine first, because the fallback for the older `body` key at
 * the end picks its target by it. A time-out that cannot be used is reported as an issue and
 * leaves the body's previous value.
 */
#include "Config/ActionSection.h"

#include <cstdint>
#include <string>

#include "Config/TomlValue.h"
#include "Config/ValueReaders.h"

namespace vn::config {
namespace {

constexpr std::string_view kBodySuffix = "_body";
// A plugin time-out is handed on as a signed 32-bit count of milliseconds.
constexpr std::int64_t kMaxPluginTimeoutMs = 2147483647;

bool IsBuiltInEngine(std::string_view engine) { return engine == "steps" || engine == "script" || engine == "ahk"; }

}  // namespace

toml::table WriteActionBody(const ActionBody& body) {
    toml::table table;
    table.insert_or_assign("engine", body.engine);
    table.insert_or_assign("steps_body", body.steps_body);
    table.insert_or_assign("script_body", body.script_body);
    table.insert_or_assign("ahk_body", body.ahk_body);
    for (const auto& [engine, text] : body.plugin_bodies) table.insert_or_assign(engine + std::string(kBodySuffix), text);
    if (body.plugin_timeout_ms) table.insert_or_assign("plugin_timeout_ms", static_cast<std::int64_t>(*body.plugin_timeout_ms));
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
        // A key that is just the suffix would give an empty engine name, hence <= and not <.
        // `foo_body` gives the engine `foo`, while `steps_body` is passed over because ReadText
        // already took it.
        if (name.size() <= kBodySuffix.size() || !name.ends_with(kBodySuffix)) continue;
        const std::string_view engine = name.substr(0, name.size() - kBodySuffix.size());
        if (IsBuiltInEngine(engine)) continue;
        if (const auto text = StringValue(&value)) body.plugin_bodies[std::string(engine)] = std::string(*text);
    }

    const IntegerLike timeout = IntegerLikeValue(FindNode(table, "plugin_timeout_ms"));
    if (timeout.state == NumberState::Unusable) {
        issues.emplace_back(location, ConfigIssueCode::InvalidValue, "plugin_timeout_ms", timeout.text);
    } else if (timeout.state == NumberState::Value) {
        // 0 and 2147483647 are accepted, -1 and 2147483648 become issues; the range also keeps the
        // narrowing cast lossless.
        if (timeout.value >= 0 && timeout.value <= kMaxPluginTimeoutMs) {
            body.plugin_timeout_ms = static_cast<std::uint32_t>(timeout.value);
        } else {
            issues.emplace_back(location, ConfigIssueCode::InvalidValue, "plugin_timeout_ms", std::to_string(timeout.value));
        }
    }

    // The older form kept one `body` text for the selected engine.
    if (const auto legacy = StringAt(table, "body")) {
        // The newer key wins by being present, even if its text is empty, so the old text never
        // replaces it.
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
