#include "Scripting/PluginBuiltinProvider.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IPluginBuiltinProvider*> g_provider{nullptr};

}  // namespace

BuiltinResult NullPluginBuiltinProvider::Invoke(const PluginBuiltinRef&, std::span<const Value>, ExecutionContext&) {
    BuiltinResult result;
    result.Fail(base::StringId::PluginNoLongerAvailable);
    return result;
}

void SetPluginBuiltinProvider(IPluginBuiltinProvider* provider) noexcept { g_provider.store(provider); }

IPluginBuiltinProvider* GetPluginBuiltinProvider() noexcept { return g_provider.load(); }

}  // namespace vn::scripting
