#pragma once
// Who draws the trail, the hints and the display messages: the built-in presenter, nobody, or the
// renderer plugin, from what the settings ask and what the plugins can do at run time. A snapshot is
// computed whole and never changed after; the supervisor publishes a new one at every recompute.
//
// Thread: any (pure).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Presentation/Presenters/PresentationPluginLink.h"
#include "Settings/Settings.h"

namespace vn::app {

// What the recompute knows of one registered plugin.
struct OwnershipPluginEntry {
    std::string id;            // UTF-8
    bool eligible = false;     // enabled, not auto-disabled, not dormant, no exit announced
    bool connected = false;    // connected with a negotiated version
    std::uint32_t grantedBits = 0;
    bool disabled = false;     // the user turned it off
};

class OwnershipSnapshot {
public:
    // All three roles built-in, without a fallback.
    OwnershipSnapshot() = default;
    explicit OwnershipSnapshot(std::array<RoleOwner, 3> owners) : owners_(std::move(owners)) {}

    // The owner of role 2 (hints) or 4 (display messages); any other value gives the trail's.
    const RoleOwner& Owner(std::uint32_t role) const;
    // The roles the entry owns: none when it is not connected, else the bits of the roles given to a
    // plugin with its id.
    std::uint32_t RolesOf(const OwnershipPluginEntry& entry) const;

    bool operator==(const OwnershipSnapshot&) const = default;

private:
    std::array<RoleOwner, 3> owners_{};  // trail, hints, display messages
};

// The owners the settings and the plugins (in list order) give. A role asked of the renderer plugin
// goes to it when it is registered, eligible, connected and granted the role's capability; otherwise the
// built-in presenter draws it, marked as a fallback unless no renderer is named or it is disabled.
OwnershipSnapshot ComputeOwnership(const config::Settings& settings, std::span<const OwnershipPluginEntry> plugins);

}  // namespace vn::app
