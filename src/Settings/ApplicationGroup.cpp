/*
 * Turns a group's before or after reference into the body to run, or null when there is none; the
 * pointer refers into the caller's reference or global body and must not outlive it.
 */
#include "Settings/ApplicationGroup.h"

namespace vn::config {

const ActionBody* ResolveGroupScriptBody(const ScriptReference& reference, const std::optional<ActionBody>& globalBody) {
    switch (reference.mode) {
        case ScriptReferenceMode::Inherited: return RunnableActionBody(globalBody);
        case ScriptReferenceMode::Explicit: {
            const ActionBody& own = reference.body;
            if (own.engine.empty() || own.SelectedText().find_first_not_of(" \t\r\n") == std::string::npos)
                return nullptr;
            return &own;
        }
        case ScriptReferenceMode::None: return nullptr;
    }
    return nullptr;
}

}  // namespace vn::config
