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

constexpr std::uint32_t kBuiltinsAndEngine = 0x30;

// The plugin's reader: answers each extension catalogue request with one page of the catalogue (or
// nothing at all when silent), until the test ends.
class CatalogueAnswers {
public:
    CatalogueAnswers(plugin_fakes::ScriptedPlugin& peer, PageHead head, bool silent)
        : thread_([&peer, head, silent, this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  for (const plugin_fakes::Message& message : peer.channel->TakeAll()) {
                      if (silent || message[2] != plugin_fakes::K(PresentationMessageType::ExtensionCatalogRequest)) continue;
                      const auto request = ReadRequest(message);
                      peer.Sends(PluginMessageWriter(PresentationMessageType::ExtensionCatalogReply)
                                     .Bytes(Page(request.sequence, head, {Entry(head.prefix + "Echo", 0, {5}, 3)}))
                                     .Finish());
                  }
                  std::this_thread::sleep_for(1ms);
              }
          }) {}

private:
    std::jthread thread_;
};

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
        rig.Registration("p").builtin_prefix = row.registeredPrefix;
        rig.Registration("p").engine_key = row.registeredKey;
        rig.Start();
        const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
        ASSERT_TRUE(plugin && plugin->connected.load());
        peer.AllReceived();
        testing::CapturedLines lines;
        {
            CatalogueAnswers answers(peer, PageHead{1, 0, row.deliveredPrefix, row.deliveredKey}, row.silent);
            rig.supervisor.LoadExtensionCatalog(*plugin, row.adopt, std::chrono::steady_clock::now() + 300ms);
        }
        if (!row.problem) {
            EXPECT_TRUE(lines.System().empty());
            EXPECT_FALSE(plugin->catalogueRefused.load());
            EXPECT_EQ(plugin->extension.Prefix(), row.deliveredPrefix);
            EXPECT_EQ(plugin->extension.EngineKey(), row.deliveredKey);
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
        ASSERT_EQ(lines.System().size(), 2u);
        EXPECT_EQ(lines.System()[1], u"Plugin Plugin p: its events are unavailable until it starts again -- its prefix was refused");
    }
}

TEST(PluginCatalogLoading, ControlCharactersFromThePluginDoNotForgeLines) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kBuiltinsAndEngine);
    rig.Registration("p").builtin_prefix = "Tp";
    rig.Registration("p").engine_key = "tp";
    rig.Start();
    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
    ASSERT_TRUE(plugin && plugin->connected.load());
    testing::CapturedLines lines;
    {
        CatalogueAnswers answers(peer, PageHead{1, 0, "Tp", "t\r\nVn: x"}, false);
        rig.supervisor.LoadExtensionCatalog(*plugin, false, std::chrono::steady_clock::now() + 300ms);
    }
    ASSERT_EQ(lines.System().size(), 1u);
    EXPECT_EQ(lines.System()[0].find(u'\n'), std::u16string::npos) << base::Utf16ToUtf8(lines.System()[0]);
    EXPECT_NE(lines.System()[0].find(u"\xFFFD\xFFFD"), std::u16string::npos);
}

}  // namespace
}  // namespace vn::app
