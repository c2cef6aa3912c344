/*
 * Answers what scripts ask of presentation plugins by passing it on to the supervisor or the
 * controller and converting the types between the two sides.
 */
#include "App/Win32/PluginPresentationShellHosts.h"

#include "App/Win32/ApplicationController.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {

std::optional<std::vector<scripting::RendererStyleEntry>> StyleBuiltinShellHost::StyleCatalog(std::string_view pluginIdUtf8) {
    std::optional<std::vector<PluginStyleEntry>> catalogue = supervisor_.GetStyleCatalog(pluginIdUtf8);
    // A missing catalogue stays distinct from an empty one, which yields an empty list.
    if (!catalogue) return std::nullopt;
    std::vector<scripting::RendererStyleEntry> entries;
    entries.reserve(catalogue->size());
    for (PluginStyleEntry& style : *catalogue) entries.push_back({style.id, style.flags, std::move(style.key)});
    return entries;
}

bool StyleBuiltinShellHost::RequestSelectStyle(std::string pluginIdUtf8, std::int32_t styleId) {
    return controller_.RequestSelectStyle(std::move(pluginIdUtf8), static_cast<std::uint32_t>(styleId));
}

std::optional<bool> CapturePresentationSyncShellHost::WaitForPresentationSync(std::chrono::milliseconds timeLeft) {
    // The order is the preference: a plugin that owns the trail gets the whole wait, and the hints
    // owner is not asked even if that wait gives false. When no plugin owns either role, the
    // result is empty and nothing was waited for.
    for (const PresentationRole role : {PresentationRole::Trail, PresentationRole::Hints}) {
        const RoleOwner owner = supervisor_.GetRoleOwner(role);
        if (owner.mode == RoleOwnerMode::Plugin) return supervisor_.WaitForPresentationSync(owner.pluginId, timeLeft);
    }
    return std::nullopt;
}

}  // namespace vn::app
