/*
 * Files a body's text under its engine key and finds it again by the same key. RunnableActionBody
 * relies on SelectedText, so whether a body runs depends on the chosen engine's text alone.
 */
#include "Settings/Action.h"

namespace vn::config {
namespace {

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

const std::string& ActionBody::SelectedText() const {
    // Never destroyed: a reference handed out may be read by any thread until the process ends, after
    // static destructors would have run.
    static const std::string& kEmpty = *new std::string();
    // The three built-in keys are compared first, so a plugin_bodies entry under one of them is
    // not reached.
    if (engine == "steps") return steps_body;
    if (engine == "script") return script_body;
    if (engine == "ahk") return ahk_body;
    const auto it = plugin_bodies.find(engine);
    return it != plugin_bodies.end() ? it->second : kEmpty;
}

ActionBody MakeActionBody(std::string_view engineKey, std::string_view text) {
    ActionBody body;
    body.engine = std::string(engineKey);
    if (engineKey == "steps") {
        body.steps_body = std::string(text);
    } else if (engineKey == "script") {
        body.script_body = std::string(text);
    } else if (engineKey == "ahk") {
        body.ahk_body = std::string(text);
    } else if (!engineKey.empty()) {
        body.plugin_bodies[std::string(engineKey)] = std::string(text);
    }
    return body;
}

const ActionBody* RunnableActionBody(const std::optional<ActionBody>& body) {
    // The optional is tested before it is dereferenced. The pointer returned refers into the
    // caller's optional and lasts no longer than its value.
    if (!body || body->engine.empty() || IsBlank(body->SelectedText())) return nullptr;
    return &*body;
}

}  // namespace vn::config
