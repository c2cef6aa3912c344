// Scripts reaching plugins through the supervisor: names resolved against the first plugin whose prefix
// they extend, calls and engine runs handed to the owning plugin, engines known by registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Plugins/Extension/CatalogPageBytes.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Scripting/ExecutionContext.h"

namespace vn::app {
namespace {

using extension::testing::Entry;
using scripting::PluginBuiltinLookup;
using scripting::PluginBuiltinRef;
using scripting::Value;

constexpr std::uint32_t kBuiltinsAndEngine = 0x30;

// p.first (prefix Tp) and p.second (prefix TpX) run with their catalogues; p.down (prefix Zz, engine
// zz) is registered but does not start.
struct ProviderRig : plugin_fakes::FakeSupervisorRig {
    ProviderRig() {
        // The order matters: TpX extends Tp, so with p.first registered earlier, names starting
        // with TpX go to p.first as well. The lookup test depends on this overlap.
        Scripting("p.first", "Tp", "tp", {Entry("TpEcho", 1, {5, 5}, 5), Entry("TpOther")});
        Scripting("p.second", "TpX", "tpx", {Entry("TpXRun")});
        // Scripting returns the fake so that its failure can be set before Start launches the
        // plugins.
        Scripting("p.down", "Zz", "zz", {Entry("ZzRun")}).startFails = true;
        Start();
    }
    plugin_fakes::ScriptedPlugin& Scripting(const std::string& id, const std::string& prefix, const std::string& key,
                                            std::vector<extension::PluginBuiltinCatalogEntry> builtins) {
        plugin_fakes::ScriptedPlugin& peer = Add(id, kBuiltinsAndEngine);
        // The prefix and engine key are set twice, once in the registration the supervisor holds
        // and once in the fake plugin, so that both sides name the same ones.
        Registration(id).builtin_prefix = prefix;
        Registration(id).engine_key = key;
        peer.prefix = prefix;
        peer.engineKey = key;
        peer.builtins = std::move(builtins);
        return peer;
    }
};

// The owner is chosen by prefix alone, and only then is that plugin's catalogue searched. A miss
// there is final, so TpXRun is not found although p.second lists it. The match is case-sensitive,
// and a bare prefix is not a name.
TEST(PluginScriptProvider, ANameBelongsToTheFirstPluginWhosePrefixItExtends) {
    ProviderRig rig;
    // Read from the running plugin because a reference carries the generation of the catalogue it
    // was resolved against. The number after it in the rows is the builtin's place in the list
    // given to Scripting: 0 for TpEcho, 1 for TpOther.
    const std::uint32_t generation = rig.Managed("p.first")->extension.CatalogueGeneration();
    const struct {
        const char* name;
        PluginBuiltinLookup lookup;
        PluginBuiltinRef reference;
        std::string displayName;
    } kRows[] = {
        {"TpEcho", PluginBuiltinLookup::Found, {"p.first", generation, 0, 1, 2, "TpEcho"}, ""},
        {"TpOther", PluginBuiltinLookup::Found, {"p.first", generation, 1, 0, 0, "TpOther"}, ""},
        // The first plugin decides, even though the second lists the name.
        {"TpXRun", PluginBuiltinLookup::NotFound, {}, ""},
        {"Tp", PluginBuiltinLookup::NotFound, {}, ""},
        {"tpEcho", PluginBuiltinLookup::NotFound, {}, ""},
        {"ZzRun", PluginBuiltinLookup::Unavailable, {}, "Plugin p.down"},
        {"WindowGetTitle", PluginBuiltinLookup::NotFound, {}, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Fresh outputs for each row, so the comparisons also show that a failed lookup leaves the
        // reference at its default and that only the unavailable plugin yields a display name.
        PluginBuiltinRef reference;
        std::string displayName;
        EXPECT_EQ(rig.supervisor.LookupBuiltin(row.name, reference, displayName), row.lookup);
        EXPECT_EQ(reference, row.reference);
        EXPECT_EQ(displayName, row.displayName);
    }
}

// A reference stays usable only while both the plugin it names and the catalogue generation it
// holds are current. The steps break the generation first, then the plugin.
TEST(PluginScriptProvider, ACallReachesThePluginOfItsReferenceWhileThatCatalogueIsInstalled) {
    ProviderRig rig;
    PluginBuiltinRef reference;
    std::string displayName;
    ASSERT_EQ(rig.supervisor.LookupBuiltin("TpEcho", reference, displayName), PluginBuiltinLookup::Found);
    scripting::ExecutionContext context;
    const Value args[] = {Value::Integer(1)};

    const scripting::BuiltinResult answered = rig.supervisor.Invoke(reference, args, context);
    EXPECT_TRUE(answered.ok) << answered.error;
    EXPECT_EQ(answered.value, Value::Integer(42));

    // Taken from the string table, so a rewording of the message does not break the test.
    const std::string gone = base::Utf16ToUtf8(base::EnglishText(base::StringId::PluginNoLongerAvailable));
    // A new connection installs a new catalogue: the old reference no longer matches.
    rig.supervisor.StopPluginProcess(*rig.Managed("p.first"));
    // The same plugin id is running again after this, so the refusal that follows can only come
    // from the old generation.
    ASSERT_TRUE(rig.supervisor.LaunchAndAwaitHandshake(*rig.Managed("p.first"), std::chrono::milliseconds(5000), false));
    EXPECT_EQ(rig.supervisor.Invoke(reference, args, context).error, gone);
    // A plugin that was removed is not asked at all.
    ASSERT_TRUE(rig.supervisor.RemovePlugin("p.first"));
    // Gives the reference a generation that is current for p.second while it still names p.first.
    // The call must be refused by the plugin id and must not end up at another plugin.
    reference.catalogueGeneration = rig.Managed("p.second")->extension.CatalogueGeneration();
    const scripting::BuiltinResult removed = rig.supervisor.Invoke(reference, args, context);
    EXPECT_FALSE(removed.ok);
    EXPECT_EQ(removed.error, gone);
    // A refused call still leaves a defined value, the integer 0.
    EXPECT_EQ(removed.value, Value::Integer(0));
}

// HasEngine answers from the registrations, so zz counts as known although p.down never started.
// Running a script also needs the plugin itself, which is why the same key then gives Unavailable,
// while the unregistered py gives NotFound.
TEST(PluginScriptProvider, AnEngineIsKnownByItsRegistrationAndRunsOnlyWhenItsPluginInstalledIt) {
    ProviderRig rig;
    EXPECT_TRUE(rig.supervisor.HasEngine("tp"));
    EXPECT_TRUE(rig.supervisor.HasEngine("zz"));  // not running
    EXPECT_FALSE(rig.supervisor.HasEngine(""));
    EXPECT_FALSE(rig.supervisor.HasEngine("py"));

    std::vector<std::u16string> printed;
    scripting::ExecutionContext context;
    // Each line is copied into an owned string, since the view need not outlive the call. The sink
    // captures printed by reference, so printed has to outlive the runs.
    context.printSink = [&](std::u16string_view line) { printed.emplace_back(line); };
    scripting::BuiltinResult result;
    std::string displayName;
    EXPECT_EQ(rig.supervisor.RunEngineScript("tp", "print 1", std::nullopt, context, result, displayName),
              PluginBuiltinLookup::Found);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Integer(1));
    // Here the display name is filled in on success too, unlike in LookupBuiltin, which leaves it
    // empty for a name it finds.
    EXPECT_EQ(displayName, "Plugin p.first");
    EXPECT_EQ(printed, std::vector<std::u16string>{u"tp: ran"});

    // Both outputs are cleared so that the next check cannot pass on what the first run left
    // behind.
    result = {};
    displayName.clear();
    EXPECT_EQ(rig.supervisor.RunEngineScript("zz", "x", 200, context, result, displayName), PluginBuiltinLookup::Unavailable);
    EXPECT_EQ(displayName, "Plugin p.down");
    EXPECT_EQ(rig.supervisor.RunEngineScript("py", "x", std::nullopt, context, result, displayName), PluginBuiltinLookup::NotFound);
}

}  // namespace
}  // namespace vn::app
