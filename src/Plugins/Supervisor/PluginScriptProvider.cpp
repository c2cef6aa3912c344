// How scripts reach plugins: builtin names resolved against the installed catalogues, calls and engine
// runs handed to the owning plugin's extension session, and whether an engine key exists at all.
//
// Each operation finds its plugin in the senders' table, not under the list mutex: a launch holds that
// mutex for up to fifteen seconds, and a script compiled or run meanwhile on the main thread or the
// input worker must not wait for it. The registration fields read here (id, display name, prefix, engine
// key) never change while the plugin is in the list; whether it may call back is kept in an atomic.
#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Scripting/Actions/NestedCallback.h"
#include "Scripting/ExecutionContext.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

using scripting::PluginBuiltinLookup;

struct CallLimits {
    std::chrono::milliseconds timeout{0};
    std::uint32_t inFlight = 1;
};

// A time-out below 1 ms is 0, which the session reads as no limit; at least one call may be in flight.
CallLimits ReadCallLimits(const config::Settings& settings, std::optional<std::int32_t> timeoutMs) {
    const std::int32_t timeout = timeoutMs.value_or(settings.general.plugin_call_timeout_ms);
    return {std::chrono::milliseconds(timeout < 1 ? 0 : timeout),
            static_cast<std::uint32_t>(std::max<std::int32_t>(settings.general.max_plugin_calls_in_flight, 1))};
}

// Runs the plugin's call-back scripts inside the calling run; none when the user has not allowed them.
extension::PluginExtensionSession::CallbackRunner CallbackRunnerFor(bool allowed, scripting::ExecutionContext& context) {
    if (!allowed) return {};
    return [&context](std::string script) {
        scripting::NestedRunResult outcome = scripting::RunNestedCallbackScript(script, context);
        return extension::CallbackOutcome{outcome.ok, std::move(outcome.value), std::move(outcome.error)};
    };
}

}  // namespace

PluginBuiltinLookup PluginProcessSupervisor::LookupBuiltin(std::string_view name, scripting::PluginBuiltinRef& reference,
                                                           std::string& pluginDisplayName) {
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table) {
        const std::string& prefix = plugin->registration.builtin_prefix;
        if (prefix.empty() || prefix.size() >= name.size() || !name.starts_with(prefix)) continue;
        // The first plugin whose prefix matches decides, whatever the later ones hold.
        extension::InstalledBuiltin found;
        switch (plugin->extension.FindBuiltin(name, found)) {
        case extension::BuiltinSearch::Listed:
            reference = {plugin->registration.id, found.catalogueGeneration, found.index, found.minimumArguments,
                         found.maximumArguments, std::string(name)};
            return PluginBuiltinLookup::Found;
        case extension::BuiltinSearch::NotListed:
            return PluginBuiltinLookup::NotFound;
        case extension::BuiltinSearch::NoCatalogue:
            pluginDisplayName = base::Utf16ToUtf8(plugin->registration.display_name);
            return PluginBuiltinLookup::Unavailable;
        }
    }
    return PluginBuiltinLookup::NotFound;
}

scripting::BuiltinResult PluginProcessSupervisor::Invoke(const scripting::PluginBuiltinRef& reference,
                                                         std::span<const scripting::Value> args,
                                                         scripting::ExecutionContext& context) {
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(reference.pluginId);
    if (!plugin) {
        scripting::BuiltinResult gone;
        gone.Fail(base::StringId::PluginNoLongerAvailable);
        return gone;
    }
    const CallLimits limits = ReadCallLimits(*host_.CurrentSettings(), std::nullopt);
    return plugin->extension.Invoke(reference.catalogueGeneration, reference.builtinIndex, args, context.stopToken,
                                    limits.timeout, limits.inFlight, ExtensionSender(plugin),
                                    CallbackRunnerFor(plugin->allowEngineCallbacks.load(), context));
}

bool PluginProcessSupervisor::HasEngine(std::string_view engineKey) {
    if (engineKey.empty()) return false;
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
        if (plugin->registration.engine_key == engineKey) return true;
    return false;
}

PluginBuiltinLookup PluginProcessSupervisor::RunEngineScript(std::string_view engineKey, std::string_view scriptText,
                                                             std::optional<std::int32_t> timeoutMs,
                                                             scripting::ExecutionContext& context,
                                                             scripting::BuiltinResult& result,
                                                             std::string& pluginDisplayName) {
    if (engineKey.empty()) return PluginBuiltinLookup::NotFound;
    std::shared_ptr<ManagedPlugin> plugin;
    {
        const std::shared_ptr<const PluginList> table = SenderTable();
        for (const std::shared_ptr<ManagedPlugin>& candidate : *table) {
            if (candidate->registration.engine_key != engineKey) continue;
            plugin = candidate;
            break;
        }
    }
    if (!plugin) return PluginBuiltinLookup::NotFound;
    pluginDisplayName = base::Utf16ToUtf8(plugin->registration.display_name);
    if (plugin->extension.EngineKey() != engineKey) return PluginBuiltinLookup::Unavailable;

    const CallLimits limits = ReadCallLimits(*host_.CurrentSettings(), timeoutMs);
    const std::u16string linePrefix = base::Utf8ToUtf16(engineKey) + u": ";
    auto printLine = [&context, &linePrefix](std::string lineUtf8) {
        const std::u16string line = linePrefix + base::Utf8ToUtf16(lineUtf8);
        if (context.printSink) {
            context.printSink(line);
        } else {
            base::PrintUserLine(line);
        }
    };
    const extension::EngineRunContext runContext =
        extension::EngineRunContextFrom(context.trigger, plugin->channel->NegotiatedVersion());
    scripting::BuiltinResult outcome = plugin->extension.RunEngineScript(
        runContext, scriptText, context.stopToken, limits.timeout, limits.inFlight, ExtensionSender(plugin),
        CallbackRunnerFor(plugin->allowEngineCallbacks.load(), context), printLine);
    result.value = std::move(outcome.value);
    result.ok = outcome.ok;
    result.error = std::move(outcome.error);
    return PluginBuiltinLookup::Found;
}

}  // namespace vn::app
