// The catalogues a connected plugin is asked for: its extension catalogue checked and compared with its
// registration (or adopted while it is added), each refusal told in one System line, and its events
// refused with the catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Plugins/Extension/CatalogPageBytes.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Base/Text/Utf.h"
#include "Support/CapturedLines.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using presentation::PresentationMessageType;
using extension::testing::Entry;
using extension::testing::Page;
using extension::testing::PageHead;
using extension::testing::ReadRequest;

// Two grants in one value, 0x10 and 0x20. The event grant 0x400 is left out, so a connection with
// these does not ask for events by itself.
constexpr std::uint32_t kBuiltinsAndEngine = 0x30;

// One row: what the registration holds, what the plugin then delivers, and the outcome. silent
// makes the plugin withhold its catalogue, and problem is the end of the line the user should see.
struct LoadingCase {
    const char* what;
    std::string registeredPrefix;
    std::string registeredKey;
    std::string deliveredPrefix;
    std::string deliveredKey;
    bool adopt;
    bool silent;
    const char16_t* problem;  // none: installed
};

// Compares a delivered prefix and engine key with the registered ones. A difference refuses the
// whole catalogue, with a reason that tells a value never registered from one that changed. When
// adopting, there is nothing to compare with and the delivered values become the registration.
TEST(PluginCatalogLoading, TheCatalogueIsInstalledOnlyWhenItMatchesTheRegistrationUnlessItIsAdopted) {
    const LoadingCase cases[] = {
        {"matches", "Tp", "tp", "Tp", "tp", false, false, nullptr},
        {"adopted", "", "", "Tq", "tq", true, false, nullptr},
        {"added before builtins", "", "tp", "Tp", "tp", false, false, u"it was added before it offered builtins or events"},
        {"prefix changed", "Tp", "tp", "Tq", "tp", false, false, u"its prefix changed from 'Tp' to 'Tq'"},
        {"added before the engine", "Tp", "", "Tp", "tp", false, false, u"it was added before it offered a script engine"},
        {"key changed", "Tp", "tp", "Tp", "tq", false, false, u"its engine key changed from 'tp' to 'tq'"},
        {"late", "Tp", "tp", "Tp", "tp", false, true, u"it did not deliver its catalog in time"},
    };
    for (const LoadingCase& row : cases) {
        SCOPED_TRACE(row.what);
        plugin_fakes::FakeSupervisorRig rig;
        plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kBuiltinsAndEngine);
        // Set before Start, because connecting already loads the catalogue and compares it with
        // the registration.
        rig.Registration("p").builtin_prefix = row.registeredPrefix;
        rig.Registration("p").engine_key = row.registeredKey;
        rig.Start();
        const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
        ASSERT_TRUE(plugin && plugin->connected.load());
        // What it delivers at this connection, as it starts.
        peer.prefix = row.deliveredPrefix;
        peer.engineKey = row.deliveredKey;
        peer.builtins = {Entry(row.deliveredPrefix + "Echo", 0, {5}, 3)};
        peer.answersCatalogues = !row.silent;
        // Start has already asked for a catalogue, before this row's values were in place, and may
        // have refused it. The flag is cleared, and the lines are captured from here on, so that
        // the checks see this load alone.
        plugin->catalogueRefused.store(false);
        testing::CapturedLines lines;
        // The limit is a point in time and not a length, so the silent row waits until it has
        // passed and then reports the catalogue as late.
        rig.supervisor.LoadExtensionCatalog(*plugin, row.adopt, std::chrono::steady_clock::now() + 300ms);
        if (!row.problem) {
            EXPECT_TRUE(lines.System().empty());
            EXPECT_FALSE(plugin->catalogueRefused.load());
            EXPECT_EQ(plugin->extension.Prefix(), row.deliveredPrefix);
            EXPECT_EQ(plugin->extension.EngineKey(), row.deliveredKey);
            // Adopting writes the delivered prefix into the registration; an ordinary match leaves
            // the registration as it was.
            EXPECT_EQ(plugin->registration.builtin_prefix, row.adopt ? row.deliveredPrefix : row.registeredPrefix);
            continue;
        }
        EXPECT_TRUE(plugin->catalogueRefused.load());
        EXPECT_TRUE(plugin->extension.Prefix().empty());
        ASSERT_EQ(lines.System().size(), 1u);
        EXPECT_EQ(lines.System()[0], u"Plugin Plugin p: its script functions and script engine are unavailable until it "
                                     u"is added again -- " +
                                         std::u16string(row.problem));

        // Its events are not asked for: the prefix they would be known under was refused.
        rig.supervisor.LoadEventCatalog(*plugin, std::chrono::steady_clock::now() + 300ms);
        // The earlier line is still captured, so the refused events add exactly one more.
        ASSERT_EQ(lines.System().size(), 2u);
        EXPECT_EQ(lines.System()[1], u"Plugin Plugin p: its events are unavailable until it starts again -- its prefix was refused");
    }
}

// Loading is part of connecting: a plugin is asked for the catalogues its grants cover, and a
// refused extension catalogue also holds back the request for events. Of the three plugins one
// loads both, one delivers a changed prefix and one has no scripting grant.
TEST(PluginCatalogLoading, AConnectionLoadsTheCataloguesOfWhatItWasGrantedAndAStopForgetsThem) {
    constexpr std::uint32_t kScripting = 0x430;  // builtins, engine, events
    plugin_fakes::FakeSupervisorRig rig;
    // Both scripting plugins are registered with the prefix Tp. Only the delivered one varies, so
    // p.changed, which delivers Tq, fails the comparison.
    auto scripting = [&](const std::string& id, std::string delivered) -> plugin_fakes::ScriptedPlugin& {
        plugin_fakes::ScriptedPlugin& peer = rig.Add(id, kScripting | 0x80);
        rig.Registration(id).builtin_prefix = "Tp";
        rig.Registration(id).engine_key = "tp";
        peer.prefix = delivered;
        peer.engineKey = "tp";
        peer.builtins = {Entry(delivered + "Echo", 1, {5}, 5)};
        peer.events = {extension::testing::Event("ping"), extension::testing::Event("pong", {1, 3})};
        return peer;
    };
    plugin_fakes::ScriptedPlugin& loaded = scripting("p.loaded", "Tp");
    plugin_fakes::ScriptedPlugin& changed = scripting("p.changed", "Tq");
    plugin_fakes::ScriptedPlugin& styles = rig.Add("p.styles", 0x80);
    // Captured before Start, since the refusals are reported while the plugins connect.
    testing::CapturedLines lines;
    rig.Start();

    // Counts the requests a plugin received: first those for the extension catalogue, then those
    // for the event catalogue.
    const auto requests = [](plugin_fakes::ScriptedPlugin& peer) {
        const std::vector<plugin_fakes::Message> received = peer.AllReceived();
        return std::pair{plugin_fakes::CountOf(received, 0x3C), plugin_fakes::CountOf(received, 0x64)};
    };
    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p.loaded");
    ASSERT_TRUE(plugin->connected.load());
    EXPECT_EQ(requests(loaded), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(plugin->extension.Prefix(), "Tp");
    EXPECT_EQ(plugin->extension.EngineKey(), "tp");
    ASSERT_EQ(plugin->extension.Builtins().size(), 1u);
    EXPECT_EQ(plugin->extension.Builtins()[0].name, "TpEcho");
    EXPECT_TRUE(plugin->events.IsLoaded());
    EXPECT_EQ(plugin->events.SourcePrefix(), "Tp");
    EXPECT_EQ(plugin->events.Entries().size(), 2u);

    // A refused catalogue leaves the plugin running, and its events are not asked for.
    EXPECT_TRUE(rig.Managed("p.changed")->connected.load());
    EXPECT_EQ(requests(changed), (std::pair<std::size_t, std::size_t>{1, 0}));
    EXPECT_TRUE(rig.Managed("p.changed")->catalogueRefused.load());
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"Plugin Plugin p.changed: its script functions and script engine are unavailable until "
                                  u"it is added again -- its prefix changed from 'Tp' to 'Tq'",
                                  u"Plugin Plugin p.changed: its events are unavailable until it starts again -- its "
                                  u"prefix was refused"}));
    EXPECT_EQ(requests(styles), (std::pair<std::size_t, std::size_t>{0, 0}));

    // Stopping forgets both catalogues, so a plugin that starts again has to deliver them anew.
    rig.supervisor.StopPluginProcess(*plugin);
    EXPECT_FALSE(plugin->extension.CatalogueInstalled());
    EXPECT_FALSE(plugin->events.IsLoaded());
}

TEST(PluginCatalogLoading, BothCataloguesShareOneDeadline) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", 0x410);
    rig.Registration("p").builtin_prefix = "Tp";
    peer.prefix = "Tp";
    peer.builtins = {Entry("TpEcho")};
    peer.events = {extension::testing::Event("ping")};
    // Each in time on its own; the events miss what the builtins left of the wait.
    peer.extensionCatalogueDelay = 250ms;
    peer.eventCatalogueDelay = 150ms;
    rig.supervisor.SetCatalogueWait(300ms);
    testing::CapturedLines lines;
    rig.Start();
    peer.JoinAnswers();

    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
    EXPECT_TRUE(plugin->extension.CatalogueInstalled());
    EXPECT_FALSE(plugin->events.IsLoaded());
    EXPECT_EQ(lines.System(), std::vector<std::u16string>{u"Plugin Plugin p: its events are unavailable until it starts "
                                                          u"again -- it did not deliver its event catalog in time"});
}

// The delivered key differs from the registered one, so the refusal quotes it. Its line break must
// not get through, or the text after it would look like a separate line of the log.
TEST(PluginCatalogLoading, ControlCharactersFromThePluginDoNotForgeLines) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kBuiltinsAndEngine);
    rig.Registration("p").builtin_prefix = "Tp";
    rig.Registration("p").engine_key = "tp";
    peer.prefix = "Tp";
    peer.engineKey = "t\r\nVn: x";
    peer.builtins = {Entry("TpEcho")};
    testing::CapturedLines lines;
    rig.Start();
    // One line and no second one about events, because this plugin was not granted them.
    ASSERT_EQ(lines.System().size(), 1u);
    EXPECT_EQ(lines.System()[0].find(u'\n'), std::u16string::npos) << base::Utf16ToUtf8(lines.System()[0]);
    // The carriage return and the line feed are each replaced by U+FFFD, which gives two of them
    // in a row.
    EXPECT_NE(lines.System()[0].find(u"\xFFFD\xFFFD"), std::u16string::npos);
}

}  // namespace
}  // namespace vn::app
