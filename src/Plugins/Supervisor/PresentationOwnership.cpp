/*
 * Turns the settings and the plugins' run-time state into one owner for each presentation role.
 * Each role's setting is first reduced to built-in, nobody or renderer, and Decide then checks a
 * renderer wish against the plugin list. The results go into the snapshot in the fixed order
 * trail, hints, display messages, which both lookups rely on.
 */
#include "Plugins/Supervisor/PresentationOwnership.h"

#include <utility>

namespace vn::app {
namespace {

enum class Wanted { BuiltIn, Nobody, Renderer };

Wanted WantedFor(config::PresentationOwner owner) {
    switch (owner) {
        case config::PresentationOwner::Internal: return Wanted::BuiltIn;
        case config::PresentationOwner::Disabled: return Wanted::Nobody;
        default: return Wanted::Renderer;
    }
}

Wanted WantedTrail(const config::Settings& settings) {
    switch (settings.EffectiveTrailMode()) {
        case config::TrailMode::Classic: return Wanted::BuiltIn;
        case config::TrailMode::None: return Wanted::Nobody;
        default: return Wanted::Renderer;
    }
}

// A default RoleOwner means the built-in presenter, so the early returns without changes choose it
// and raise no warning.
RoleOwner Decide(Wanted wanted, std::uint32_t roleBit, const std::string& renderer,
                 std::span<const OwnershipPluginEntry> plugins) {
    RoleOwner owner;
    if (wanted == Wanted::BuiltIn) return owner;
    if (wanted == Wanted::Nobody) {
        owner.mode = RoleOwnerMode::None;
        return owner;
    }
    if (renderer.empty()) return owner;
    for (const OwnershipPluginEntry& plugin : plugins) {
        if (plugin.id != renderer) continue;
        if (plugin.eligible && plugin.connected && (plugin.grantedBits & roleBit) != 0) {
            owner.mode = RoleOwnerMode::Plugin;
            owner.pluginId = plugin.id;
        } else {
            // A plugin the user turned off falls back silently; one that is merely ineligible,
            // unconnected or lacking the role's bit raises the warning.
            owner.fallbackWarning = !plugin.disabled;
        }
        return owner;
    }
    owner.fallbackWarning = true;
    return owner;
}

}  // namespace

const RoleOwner& OwnershipSnapshot::Owner(std::uint32_t role) const {
    if (role == static_cast<std::uint32_t>(PresentationRole::Hints)) return owners_[1];
    if (role == static_cast<std::uint32_t>(PresentationRole::DisplayMessages)) return owners_[2];
    return owners_[0];
}

std::uint32_t OwnershipSnapshot::RolesOf(const OwnershipPluginEntry& entry) const {
    if (!entry.connected) return 0;
    // Must stay in the order of owners_: a plugin owning trail and messages gets 1 | 4 = 5.
    static constexpr std::uint32_t kBits[3] = {1, 2, 4};
    std::uint32_t roles = 0;
    for (std::size_t i = 0; i < owners_.size(); ++i)
        if (owners_[i].mode == RoleOwnerMode::Plugin && owners_[i].pluginId == entry.id) roles |= kBits[i];
    return roles;
}

OwnershipSnapshot ComputeOwnership(const config::Settings& settings, std::span<const OwnershipPluginEntry> plugins) {
    const std::string& renderer = settings.renderer_plugin;
    // A disabled hint window overrides the hint owner, so no fallback warning can arise for hints.
    const Wanted hints = settings.hint_window.enabled ? WantedFor(settings.gesture_trail.hint_owner) : Wanted::Nobody;
    return OwnershipSnapshot({Decide(WantedTrail(settings), 1, renderer, plugins), Decide(hints, 2, renderer, plugins),
                              Decide(WantedFor(settings.display_message.owner), 4, renderer, plugins)});
}

}  // namespace vn::app
