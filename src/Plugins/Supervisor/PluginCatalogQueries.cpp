// A running plugin asked again for its catalogues, this time with their documentation in a culture: all
// its builtins for the script editor's completion lists and call tips, or one page of its builtins or
// events for the configuration window. Nothing here prints: a late or broken answer leaves the plugin out
// (the editor) or gives the Failed status (the window).
#include "Plugins/Extension/PluginCatalogRules.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;

// Reads the capabilities at the moment of the call, so a sender that uses it tests them again for
// each message.
bool Granted(const IPluginChannel& channel, Capability capability) {
    return (channel.AcceptedCapabilities() & Bit(capability)) != 0;
}

// The entry is taken by value so that its strings can be moved out. The plugin's prefix becomes
// the category of each of its builtins.
PluginDocEntry DocEntry(extension::PluginBuiltinCatalogEntry entry, const std::string& prefix) {
    PluginDocEntry doc;
    doc.name = std::move(entry.name);
    doc.category = prefix;
    doc.parameterTypes = std::move(entry.parameterTypes);
    doc.parameterNames = std::move(entry.parameterNames);
    doc.returnType = entry.returnType;
    doc.description = std::move(entry.description);
    return doc;
}

// An accepted page as the window gets it.
template <typename Result, typename Page>
Result Answered(const Page& page) {
    // Serves builtin and event pages alike; it needs only that both types have total, first and
    // entries. Call it only after the page was accepted, since it sets Answered unconditionally.
    Result result;
    result.status = PluginQueryStatus::Answered;
    result.total = page.total;
    result.first = page.first;
    result.entries = page.entries;
    return result;
}

}  // namespace

// The plugins are asked one after another, so the waits add up: three silent plugins can hold the
// caller for three times kDocumentationWait. The result keeps the order of the senders' table,
// without the plugins that were left out.
std::vector<PluginBuiltinDocs> PluginProcessSupervisor::FetchPluginBuiltinDocs(std::string_view cultureUtf8) {
    // The shared pointers keep each plugin alive through the waits, even if it leaves the table
    // meanwhile, and the table itself is released before the first wait.
    PluginList asked;
    {
        const std::shared_ptr<const PluginList> table = SenderTable();
        for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
            if (plugin->extension.CatalogueInstalled()) asked.push_back(plugin);
    }
    std::vector<PluginBuiltinDocs> documented;
    for (const std::shared_ptr<ManagedPlugin>& plugin : asked) {
        IPluginChannel& channel = *plugin->channel;
        // False tells the fetch that nothing was sent, which is the case for an empty message or
        // when builtins are not granted.
        const auto sender = [&channel](std::vector<std::uint8_t> message) {
            if (message.empty() || !Granted(channel, Capability::ScriptBuiltins)) return false;
            channel.Send(Bit(Capability::ScriptBuiltins), std::move(message));
            return true;
        };
        // The deadline is computed inside the loop, so a slow plugin does not use up the time of
        // the next one.
        extension::PluginExtensionCatalog catalog = plugin->extension.FetchWholeCatalog(
            true, cultureUtf8, std::chrono::steady_clock::now() + kDocumentationWait, sender);
        // A prefix that differs from the registered one would document names under the wrong
        // category. Only this plugin is skipped; the others are still asked.
        if (!catalog.complete || catalog.prefix != plugin->registration.builtin_prefix) continue;
        // Only the builtin rules are asked for here, so the engine key is passed empty.
        if (extension::CheckExtensionCatalog(true, false, false, catalog.prefix, {}, catalog.entries).problem !=
            extension::CatalogProblem::None)
            continue;
        PluginBuiltinDocs docs;
        docs.prefix = catalog.prefix;
        for (extension::PluginBuiltinCatalogEntry& entry : catalog.entries) docs.entries.push_back(DocEntry(std::move(entry), catalog.prefix));
        documented.push_back(std::move(docs));
    }
    return documented;
}

// Each early return sets its own status. A result returned with the status untouched means the
// fetch failed, so the default in the result type must stay the failed one.
PluginCatalogQueryResult PluginProcessSupervisor::QueryPluginCatalog(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                                                     std::uint16_t first) {
    PluginCatalogQueryResult result;
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin) {
        result.status = PluginQueryStatus::NoSuchPlugin;
        return result;
    }
    // A reference into the registration, valid because the shared pointer above holds the plugin
    // until the return.
    const std::string& prefix = plugin->registration.builtin_prefix;
    // An installed catalogue is not enough: LoadExtensionCatalog also installs one for a plugin
    // that has only an engine (empty prefix) or only events (no builtins).
    if (!plugin->extension.CatalogueInstalled() || prefix.empty() || !Granted(*plugin->channel, Capability::ScriptBuiltins)) {
        result.status = PluginQueryStatus::NotReady;
        return result;
    }
    IPluginChannel& channel = *plugin->channel;
    const std::optional<extension::PluginCatalogPage> page = plugin->extension.FetchCatalogPage(
        true, cultureUtf8, first, plugin->extension.ConnectionGeneration(), std::chrono::steady_clock::now() + kDocumentationWait,
        [&channel](std::vector<std::uint8_t> message) { return SendExtensionMessage(channel, std::move(message)); });
    // A missing page and one that breaks the rules look the same to the window. The prefix is
    // passed along so that the page is judged against the registered one.
    if (!page || !extension::AcceptsQueriedCatalogPage(*page, prefix)) return result;
    return Answered<PluginCatalogQueryResult>(*page);
}

// Follows the same steps as QueryPluginCatalog, but readiness comes from the loaded event
// catalogue, which LoadEventCatalog installs only under a prefix that is not empty.
PluginEventQueryResult PluginProcessSupervisor::QueryPluginEvents(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                                                  std::uint16_t first) {
    PluginEventQueryResult result;
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin) {
        result.status = PluginQueryStatus::NoSuchPlugin;
        return result;
    }
    if (!plugin->events.IsLoaded() || !Granted(*plugin->channel, Capability::Events)) {
        result.status = PluginQueryStatus::NotReady;
        return result;
    }
    IPluginChannel& channel = *plugin->channel;
    const std::optional<extension::PluginEventPage> page = plugin->events.FetchEventPage(
        true, cultureUtf8, first, plugin->events.Generation(), std::chrono::steady_clock::now() + kDocumentationWait,
        [&channel](std::vector<std::uint8_t> message) { return channel.SendIfSupported(Bit(Capability::Events), std::move(message)); });
    // As above, the untouched status reports the failure; a page is handed on only after it passed
    // the event rules.
    if (!page || !extension::AcceptsQueriedEventPage(*page)) return result;
    return Answered<PluginEventQueryResult>(*page);
}

}  // namespace vn::app
