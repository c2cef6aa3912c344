#include "Plugins/Supervisor/PresentationOwnership.h"

#include <gtest/gtest.h>

#include <vector>

#include "Plugins/PluginSupervisorFakes.h"

namespace vn::app {
namespace {

constexpr std::uint32_t kAll = 7;

// Every role asked of the renderer plugin "r" (no draw buttons: the trail follows its owner setting).
config::Settings RendererSettings(std::string renderer = "r") {
    config::Settings settings;
    settings.general.draw_buttons.clear();
    settings.SetRendererPlugin(renderer, kAll);
    return settings;
}

OwnershipPluginEntry Ready(std::string id, std::uint32_t granted = kAll) { return {std::move(id), true, true, granted, false}; }

RoleOwner BuiltIn(bool fallback) { return {RoleOwnerMode::BuiltIn, "", fallback}; }
RoleOwner Plugin(std::string id) { return {RoleOwnerMode::Plugin, std::move(id), false}; }

TEST(PresentationOwnershipTest, TheRendererTakesARoleOnlyWhenItCanDrawIt) {
    ASSERT_EQ(RendererSettings().EffectiveTrailMode(), config::TrailMode::Style);
    const struct {
        const char* name;
        std::string renderer;
        std::vector<OwnershipPluginEntry> plugins;
        RoleOwner trail;
    } kRows[] = {
        {"eligible, connected, granted", "r", {Ready("other"), Ready("r")}, Plugin("r")},
        {"no renderer named", "", {Ready("r")}, BuiltIn(false)},
        {"renderer not registered", "r", {Ready("other")}, BuiltIn(true)},
        {"not granted the trail", "r", {Ready("r", 2 | 4)}, BuiltIn(true)},
        {"not connected", "r", {{"r", true, false, kAll, false}}, BuiltIn(true)},
        {"auto-disabled, dormant or exiting", "r", {{"r", false, true, kAll, false}}, BuiltIn(true)},
        {"disabled by the user", "r", {{"r", false, true, kAll, true}}, BuiltIn(false)},
        {"the first entry with the id counts", "r", {{"r", false, false, 0, true}, Ready("r")}, BuiltIn(false)},
    };
    for (const auto& row : kRows) {
        const OwnershipSnapshot snapshot = ComputeOwnership(RendererSettings(row.renderer), row.plugins);
        EXPECT_EQ(snapshot.Owner(1), row.trail) << row.name;
    }
}

TEST(PresentationOwnershipTest, EachRoleFollowsItsOwnSetting) {
    const std::vector<OwnershipPluginEntry> plugins{Ready("r", 1 | 4)};
    config::Settings settings = RendererSettings();
    OwnershipSnapshot snapshot = ComputeOwnership(settings, plugins);
    EXPECT_EQ(snapshot.Owner(1), Plugin("r"));
    EXPECT_EQ(snapshot.Owner(2), BuiltIn(true));  // hints are not granted
    EXPECT_EQ(snapshot.Owner(4), Plugin("r"));
    EXPECT_EQ(snapshot.Owner(3), snapshot.Owner(1));  // any other value is the trail

    settings.hint_window.enabled = false;  // hints asked of the plugin but the hint window is off
    settings.display_message.owner = config::PresentationOwner::Disabled;
    settings.gesture_trail.draw_owner = config::PresentationOwner::Internal;
    snapshot = ComputeOwnership(settings, plugins);
    EXPECT_EQ(snapshot.Owner(1), BuiltIn(false));
    EXPECT_EQ(snapshot.Owner(2).mode, RoleOwnerMode::None);
    EXPECT_EQ(snapshot.Owner(4).mode, RoleOwnerMode::None);
    EXPECT_EQ(OwnershipSnapshot(), ComputeOwnership(config::Settings{}, {}));  // defaults: all built-in
}

TEST(PresentationOwnershipTest, APluginsRolesAreThoseGivenToItWhileItIsConnected) {
    const std::vector<OwnershipPluginEntry> plugins{Ready("r", 1 | 2)};
    const OwnershipSnapshot snapshot = ComputeOwnership(RendererSettings(), plugins);
    EXPECT_EQ(snapshot.RolesOf(plugins[0]), 1u | 2u);
    EXPECT_EQ(snapshot.RolesOf(Ready("other")), 0u);
    EXPECT_EQ(snapshot.RolesOf({"r", true, false, kAll, false}), 0u);  // no longer connected
}

// The roles each Roles message the plugin received gave it (the message's last four bytes).
std::vector<std::uint32_t> RolesSent(plugin_fakes::ScriptedPlugin& peer) {
    std::vector<std::uint32_t> roles;
    for (const plugin_fakes::Message& message : peer.AllReceived()) {
        if (message[2] != plugin_fakes::K(presentation::PresentationMessageType::Roles)) continue;
        const std::size_t at = message.size() - 4;
        roles.push_back(message[at] | message[at + 1] << 8 | message[at + 2] << 16 | std::uint32_t{message[at + 3]} << 24);
    }
    return roles;
}

// The supervisor publishes the owners at the end of start-up and tells the renderer its roles; a
// recompute with nothing changed tells it nothing; a renderer the settings no longer name loses them.
TEST(PresentationOwnershipSupervisor, TheRendererIsToldItsRolesOnceAndLosesThemWithTheSettings) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("r", 0x1 | 0x4);
    rig.settings.general.draw_buttons.clear();
    rig.settings.SetRendererPlugin("r", kAll);
    rig.Start();
    ASSERT_TRUE(rig.Managed("r")->connected.load());
    EXPECT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::Trail), Plugin("r"));
    EXPECT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::Hints), BuiltIn(true));  // not granted
    EXPECT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::DisplayMessages), Plugin("r"));
    EXPECT_EQ(RolesSent(peer), (std::vector<std::uint32_t>{1 | 4}));
    EXPECT_EQ(rig.Managed("r")->ownedRoles.load(), 1u | 4u);

    rig.supervisor.RefreshOwnership();
    EXPECT_EQ(RolesSent(peer).size(), 1u);

    rig.settings.renderer_plugin.clear();
    rig.host.Publish(rig.settings);
    rig.supervisor.RefreshOwnership();
    EXPECT_EQ(RolesSent(peer), (std::vector<std::uint32_t>{1 | 4, 0}));
    EXPECT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::Trail), BuiltIn(false));
}

// Disabling the renderer gives its roles back to the built-in presenters without a warning, and the
// plugin, still connected until it is stopped, is told it has none.
TEST(PresentationOwnershipSupervisor, ADisabledRendererIsToldItOwnsNothingBeforeItStops) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("r", 0x1);
    rig.settings.general.draw_buttons.clear();
    rig.settings.SetRendererPlugin("r", 0x1);
    rig.Start();
    ASSERT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::Trail), Plugin("r"));
    ASSERT_TRUE(rig.supervisor.SetPluginEnabled("r", false));
    EXPECT_EQ(rig.supervisor.GetRoleOwner(PresentationRole::Trail), BuiltIn(false));
    EXPECT_EQ(RolesSent(peer), (std::vector<std::uint32_t>{1, 0}));
}

TEST(PresentationOwnershipSupervisor, OnlyThePreviewsPluginIsMarkedAsItsTarget) {
    plugin_fakes::FakeSupervisorRig rig;
    rig.Add("a");
    rig.Add("b");
    rig.Start();
    rig.supervisor.SetPreviewPlugin("b");
    EXPECT_FALSE(rig.Managed("a")->previewTarget);
    EXPECT_TRUE(rig.Managed("b")->previewTarget);
    rig.supervisor.SetPreviewPlugin("");
    EXPECT_FALSE(rig.Managed("b")->previewTarget);
}

}  // namespace
}  // namespace vn::app
