#pragma once
// What the presentation router needs of the plugin host: who owns each presentation role, and a
// forwarder that sends a plugin's share of the drawing to it. The plugin host implements it.
//
// Thread: any; an implementation guards its own state (the router never holds its own lock while it calls).
#include <cstdint>
#include <memory>
#include <string>

#include "Input/Presenters/GesturePresenters.h"
#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::app {

// The values of the plugin capability bits of the same roles.
enum class PresentationRole : std::uint8_t { Trail = 1, Hints = 2, DisplayMessages = 4 };

enum class RoleOwnerMode : std::uint8_t { BuiltIn = 0, None = 1, Plugin = 2 };

struct RoleOwner {
    RoleOwnerMode mode = RoleOwnerMode::BuiltIn;
    std::string pluginId;  // UTF-8; set for Plugin
    // The settings give the role to a plugin that is not registered, not connected or does not serve the
    // role, so the built-in presenter stands in.
    bool fallbackWarning = false;

    bool operator==(const RoleOwner&) const = default;
};

// One plugin's presenters of all three roles.
class IPresentationForwarder : public IGestureRenderer, public IHintPresenter, public IDisplayMessagePresenter {};

class IPresentationPluginLink {
public:
    virtual ~IPresentationPluginLink() = default;
    // A copy of the role's current owner.
    virtual RoleOwner GetRoleOwner(PresentationRole role) const = 0;
    // A new forwarder for the plugin, or empty when none can be made.
    virtual std::shared_ptr<IPresentationForwarder> MakeForwarder(const std::string& pluginId) = 0;
};

}  // namespace vn::app
