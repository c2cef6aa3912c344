#pragma once
// How the script engine reaches plugins: the compilers resolve builtin names, the virtual machine
// calls plugin builtins, and the action runner asks for and runs plugin engines, all through this
// interface. The plugin host implements it; without one (no host, or after it shut down) no plugin
// name is found, no engine exists and a compiled call fails with "the plugin is no longer available".
//
// Thread: any. Every operation may be called from any compile or run thread at once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Scripting/BuiltinResult.h"
#include "Scripting/PluginBuiltinRef.h"
#include "Scripting/Value.h"

namespace vn::scripting {

struct ExecutionContext;

enum class PluginBuiltinLookup : std::uint8_t {
    NotFound = 0,     // no plugin is concerned
    Found = 1,        // resolved (lookup) or ran (engine; its own outcome is in the BuiltinResult)
    Unavailable = 2,  // the owning plugin has no catalogue now; its display name comes back
};

class IPluginBuiltinProvider {
public:
    virtual ~IPluginBuiltinProvider() = default;
    // Fills reference on Found; fills pluginDisplayName (UTF-8) on Unavailable.
    virtual PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                              std::string& pluginDisplayName) = 0;
    // Runs the plugin builtin and waits for its answer; every failure is ok = false with a text.
    virtual BuiltinResult Invoke(const PluginBuiltinRef& reference, std::span<const Value> args,
                                 ExecutionContext& context) = 0;
    virtual bool HasEngine(std::string_view engineKey) = 0;
    virtual PluginBuiltinLookup RunEngineScript(std::string_view engineKey, std::string_view scriptText,
                                                std::optional<std::int32_t> timeoutMs, ExecutionContext& context,
                                                BuiltinResult& result, std::string& pluginDisplayName) = 0;
};

// The process-wide provider: the plugin host sets it when it starts and clears it (null) before it
// shuts down. Null means the program runs without a plugin host.
void SetPluginBuiltinProvider(IPluginBuiltinProvider* provider) noexcept;
IPluginBuiltinProvider* GetPluginBuiltinProvider() noexcept;

}  // namespace vn::scripting
