// A running plugin asked again for its catalogues with their documentation: every builtin for the script
// editor, one page of builtins or events for the configuration window.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Plugins/Extension/CatalogPageBytes.h"
#include "Plugins/PluginSupervisorFakes.h"

namespace vn::app {
namespace {

using extension::testing::Entry;
using extension::testing::Event;
using plugin_fakes::ScriptedPlugin;

// Drives the supervisor's catalogue queries against a scripted plugin and checks both the answer
// and the request that reached the plugin. QueryRig registers the plugins and fills in their
// catalogues before it starts the supervisor. A test may change the scripted plugin's fields
// afterwards, and the next query sees the change because the plugin is asked again. A page result
// carries a status, the index it starts at, the catalogue's total and the entries from that index
// on. Builtins and events follow the same bound: with two entries, a start of 1 is answered and a
// start of 2 fails.
constexpr std::uint32_t kBuiltinsAndEvents = 0x410;

// The description is built from entry.name because name has already been moved into the entry.
// Tests rebuild the same text to compare, for example "Echoes TpEcho".
extension::PluginBuiltinCatalogEntry Documented(std::string name) {
    extension::PluginBuiltinCatalogEntry entry = Entry(std::move(name), 1, {3}, 3);
    entry.documentationFlag = 1;
    entry.parameterNames = {"text"};
    entry.description = "Echoes " + entry.name;
    entry.returnDescription = "the text";
    return entry;
}

// p.doc offers TpEcho and TpTwice under Tp and the events ping and pong; p.styles offers no catalogue.
struct QueryRig : plugin_fakes::FakeSupervisorRig {
    // Bound to the plugin that Add returns, so tests can change its prefix, catalogue or delay
    // while the supervisor runs.
    ScriptedPlugin& doc;
    QueryRig() : doc(Add("p.doc", kBuiltinsAndEvents)) {
        // The registration's prefix and the one the plugin reports are set separately and agree
        // here. A test that changes only doc.prefix makes them differ.
        Registration("p.doc").builtin_prefix = "Tp";
        doc.prefix = "Tp";
        doc.builtins = {Documented("TpEcho"), Documented("TpTwice")};
        doc.events = {Event("ping"), {"pong", {1}, "Pong", "Answers a ping", {"count"}}};
        Add("p.styles", 0x80);
        Start();
        supervisor.SetCatalogueWait(std::chrono::milliseconds(200));
    }
    // Picks out the received messages whose third byte is the given kind and parses them as
    // catalogue requests. They keep the order of arrival, so back() is the latest one.
    std::vector<extension::testing::Request> Requests(std::uint8_t kind) {
        std::vector<extension::testing::Request> requests;
        for (const plugin_fakes::Message& message : doc.AllReceived())
            if (message[2] == kind) requests.push_back(extension::testing::ReadRequest(message));
        return requests;
    }
};

TEST(PluginCatalogQueries, TheEditorGetsTheDocumentedBuiltinsOfPluginsWhosePrefixStillHolds) {
    QueryRig rig;
    const std::vector<PluginBuiltinDocs> docs = rig.supervisor.FetchPluginBuiltinDocs("de-DE");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].prefix, "Tp");
    ASSERT_EQ(docs[0].entries.size(), 2u);
    const PluginDocEntry& echo = docs[0].entries[0];
    EXPECT_EQ(echo.name, "TpEcho");
    EXPECT_EQ(echo.category, "Tp");
    EXPECT_EQ(echo.parameterTypes, std::vector<std::uint8_t>{3});
    EXPECT_EQ(echo.parameterNames, std::vector<std::string>{"text"});
    EXPECT_EQ(echo.returnType, 3);
    EXPECT_EQ(echo.description, "Echoes TpEcho");
    // The last request is the one examined, since the plugin may have had others of this kind
    // before the call above. It must ask for documentation and pass the caller's language on.
    const std::vector<extension::testing::Request> asked = rig.Requests(0x3C);
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().documentation);
    EXPECT_EQ(asked.back().language, "de-DE");

    // Another prefix now than at its connection: left out, without a word.
    rig.doc.prefix = "Tz";
    // The plugin itself is still running and still offers two builtins; the changed prefix alone
    // empties the result.
    EXPECT_TRUE(rig.supervisor.FetchPluginBuiltinDocs("de-DE").empty());
}

TEST(PluginCatalogQueries, AWindowsPageIsAnsweredOnlyInsideTheCatalogueOfAReadyPlugin) {
    QueryRig rig;
    const struct {
        const char* what;
        std::string id;
        // Zero-based index of the first entry wanted. With two builtins 0 and 1 are valid, and 2
        // already fails instead of giving an empty page.
        std::uint16_t first;
        PluginQueryStatus status;
        std::vector<std::string> names;
    } kRows[] = {
        {"from the start", "p.doc", 0, PluginQueryStatus::Answered, {"TpEcho", "TpTwice"}},
        {"from the second", "p.doc", 1, PluginQueryStatus::Answered, {"TpTwice"}},
        {"one past the end", "p.doc", 2, PluginQueryStatus::Failed, {}},
        {"no such plugin", "p.gone", 0, PluginQueryStatus::NoSuchPlugin, {}},
        {"no catalogue", "p.styles", 0, PluginQueryStatus::NotReady, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const PluginCatalogQueryResult result = rig.supervisor.QueryPluginCatalog(row.id, "fr-FR", row.first);
        EXPECT_EQ(result.status, row.status);
        std::vector<std::string> names;
        for (const extension::PluginBuiltinCatalogEntry& entry : result.entries) names.push_back(entry.name);
        EXPECT_EQ(names, row.names);
        // Rows with another status have no names, so names[0] may be read only here.
        if (row.status == PluginQueryStatus::Answered) {
            // The total counts the whole catalogue, not the page: the row starting at 1 returns
            // one entry and still reports 2.
            EXPECT_EQ(result.total, 2u);
            EXPECT_EQ(result.first, row.first);
            EXPECT_EQ(result.entries[0].description, "Echoes " + row.names[0]);
        }
    }
    // A name that is the prefix alone breaks the page.
    rig.doc.builtins = {Documented("TpEcho"), Documented("Tp")};
    // "TpEcho" is still valid, yet the query fails as a whole; the bad entry is not just dropped
    // from the page.
    EXPECT_EQ(rig.supervisor.QueryPluginCatalog("p.doc", "fr-FR", 0).status, PluginQueryStatus::Failed);
}

TEST(PluginCatalogQueries, TwoPageQueriesToOnePluginAreServedOneAfterTheOther) {
    QueryRig rig;
    // Holding each answer back makes it likely that the second query arrives while the first is
    // still waiting.
    rig.doc.extensionCatalogueDelay = std::chrono::milliseconds(30);
    PluginCatalogQueryResult results[2];
    {
        // Either thread may get to the plugin first. Each writes its own slot, and the end of the
        // block joins both, so the results can be read without a lock. The differing start indexes
        // show whether an answer went to the wrong caller.
        std::jthread first([&] { results[0] = rig.supervisor.QueryPluginCatalog("p.doc", "fr-FR", 0); });
        std::jthread second([&] { results[1] = rig.supervisor.QueryPluginCatalog("p.doc", "fr-FR", 1); });
    }
    rig.doc.JoinAnswers();
    EXPECT_EQ(results[0].status, PluginQueryStatus::Answered);
    EXPECT_EQ(results[0].first, 0u);
    EXPECT_EQ(results[1].status, PluginQueryStatus::Answered);
    EXPECT_EQ(results[1].first, 1u);
}

TEST(PluginCatalogQueries, AWindowsEventPageIsAnsweredOnlyForLoadedEvents) {
    QueryRig rig;
    // Index 1 skips "ping", so the page holds "pong" alone while the total stays 2.
    const PluginEventQueryResult second = rig.supervisor.QueryPluginEvents("p.doc", "ja-JP", 1);
    ASSERT_EQ(second.status, PluginQueryStatus::Answered);
    EXPECT_EQ(second.total, 2u);
    EXPECT_EQ(second.first, 1u);
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].key, "pong");
    const std::vector<extension::testing::Request> asked = rig.Requests(0x64);
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().documentation);
    EXPECT_EQ(asked.back().language, "ja-JP");

    EXPECT_EQ(rig.supervisor.QueryPluginEvents("p.doc", "ja-JP", 2).status, PluginQueryStatus::Failed);
    EXPECT_EQ(rig.supervisor.QueryPluginEvents("p.styles", "ja-JP", 0).status, PluginQueryStatus::NotReady);
    EXPECT_EQ(rig.supervisor.QueryPluginEvents("p.gone", "ja-JP", 0).status, PluginQueryStatus::NoSuchPlugin);
}

}  // namespace
}  // namespace vn::app
