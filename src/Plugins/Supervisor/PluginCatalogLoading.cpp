// What a connected plugin adds to scripts, asked for once its handshake is done: its extension
// catalogue (prefix, builtins, engine key), compared with its registration, and then its events. A
// refusal is told on the System stream and leaves the plugin's other roles working.
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Plugins/Extension/PluginCatalogRules.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;

// This caps only the loaded template; the plugin's name and the problem are inserted afterwards
// and do not count towards it.
constexpr int kLineMaxChars = 1024;

// The problem names what the plugin sent (a prefix, a name, a key): its control characters could forge
// log lines, so they are shown as replacement characters.
std::u16string ShownProblem(std::string_view problemUtf8) {
    // The conversion comes before the test because the controls from U+0080 to U+009F are two
    // bytes in UTF-8. U+0085, for example, arrives as C2 85 and is a single unit here, so one
    // range check catches it.
    std::u16string text = base::Utf8ToUtf16(problemUtf8);
    for (char16_t& unit : text)
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) unit = u'\xFFFD';
    return text;
}

void PrintRefusal(base::StringId line, const std::u16string& displayName, std::string_view problemUtf8) {
    base::PrintSystemLine(
        base::FormatMessageText(base::LoadLocalizedString(line, kLineMaxChars), {displayName, ShownProblem(problemUtf8)}));
}

}  // namespace

// With adoptIdentity the catalogue's prefix and engine key are written into the registration;
// without it they must equal what is registered. A refusal returns before InstallCatalog, so no
// part of a refused catalogue is taken over. Call this before LoadEventCatalog, which depends on
// both the installed prefix and the refused flag.
void PluginProcessSupervisor::LoadExtensionCatalog(ManagedPlugin& plugin, bool adoptIdentity,
                                                   std::chrono::steady_clock::time_point deadline) {
    const std::uint32_t accepted = plugin.channel->AcceptedCapabilities();
    const bool builtins = (accepted & Bit(Capability::ScriptBuiltins)) != 0;
    const bool engine = (accepted & Bit(Capability::ScriptEngine)) != 0;
    const bool events = (accepted & Bit(Capability::Events)) != 0;
    IPluginChannel& channel = *plugin.channel;
    // The false and the empty culture ask for the catalogue without documentation; the queries for
    // the editor and the window pass true.
    const extension::PluginExtensionCatalog catalog = plugin.extension.FetchWholeCatalog(
        false, {}, deadline, [&channel](std::vector<std::uint8_t> message) { return SendExtensionMessage(channel, std::move(message)); });

    // An empty problem means accepted. The order of the tests matters: an incomplete catalogue is
    // not checked against the rules, and only one that passes them is compared with the
    // registration.
    std::string problem;
    const config::PluginRegistration& registration = plugin.registration;
    if (!catalog.complete) {
        problem = "it did not deliver its catalog in time";
    } else if (const extension::CatalogCheck check = extension::CheckExtensionCatalog(
                   builtins, engine, events, catalog.prefix, catalog.engineKey, catalog.entries);
               check.problem != extension::CatalogProblem::None) {
        problem = extension::DescribeCatalogProblem(check.problem, catalog.prefix, check.offendingName);
    } else if (!adoptIdentity && (builtins || events) && catalog.prefix != registration.builtin_prefix) {
        // An empty registered prefix means there was nothing to change from, so the text differs.
        // Registered "abc" against a sent "abd" gives "its prefix changed from 'abc' to 'abd'".
        problem = registration.builtin_prefix.empty()
                      ? "it was added before it offered builtins or events"
                      : "its prefix changed from '" + registration.builtin_prefix + "' to '" + catalog.prefix + "'";
    } else if (!adoptIdentity && engine && catalog.engineKey != registration.engine_key) {
        // Reached only when the prefix passed, so a plugin that changed both is told about the
        // prefix alone.
        problem = registration.engine_key.empty()
                      ? "it was added before it offered a script engine"
                      : "its engine key changed from '" + registration.engine_key + "' to '" + catalog.engineKey + "'";
    }
    if (!problem.empty()) {
        plugin.catalogueRefused.store(true);
        PrintRefusal(base::StringId::PluginExtensionCatalogRefused, registration.display_name, problem);
        return;
    }
    // What was not granted is dropped even if the plugin sent it: with events alone the prefix
    // stays but the builtins do not, and with the engine alone the prefix is empty.
    std::string prefix = builtins || events ? catalog.prefix : std::string();
    std::string engineKey = engine ? catalog.engineKey : std::string();
    if (adoptIdentity) {
        // The registration is filled first because the call below moves both strings away.
        plugin.registration.builtin_prefix = prefix;
        plugin.registration.engine_key = engineKey;
    }
    plugin.extension.InstallCatalog(std::move(prefix), builtins ? catalog.entries : std::vector<extension::PluginBuiltinCatalogEntry>{},
                                    std::move(engineKey));
}

void PluginProcessSupervisor::LoadEventCatalog(ManagedPlugin& plugin, std::chrono::steady_clock::time_point deadline) {
    // A refused catalogue counts as having no prefix, so the plugin is not asked for its events at
    // all.
    const std::string prefix = plugin.catalogueRefused.load() ? std::string() : plugin.extension.Prefix();
    std::string problem;
    extension::PluginEventCatalog catalog;
    if (prefix.empty()) {
        problem = "its prefix was refused";
    } else {
        IPluginChannel& channel = *plugin.channel;
        catalog = plugin.events.FetchWholeEventCatalog({}, deadline, [&channel](std::vector<std::uint8_t> message) {
            return channel.SendIfSupported(Bit(Capability::Events), std::move(message));
        });
        if (!catalog.complete) {
            problem = "it did not deliver its event catalog in time";
        } else if (const extension::EventKeyCheck check = extension::CheckEventKeys(catalog.entries);
                   check.problem != extension::EventKeyProblem::None) {
            problem = extension::DescribeEventKeyProblem(check.problem, check.offendingKey);
        }
    }
    if (!problem.empty()) {
        // The event state is cleared on every refusal, including the one where nothing was
        // fetched.
        plugin.events.Reset();
        PrintRefusal(base::StringId::PluginEventCatalogRefused, plugin.registration.display_name, problem);
        return;
    }
    plugin.events.Install(prefix, std::move(catalog.entries));
}

}  // namespace vn::app
