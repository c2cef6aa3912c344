/*
 * Holds the process-wide provider in an atomic pointer, so threads can read it during a change; it
 * never deletes the provider.
 */
#include "Scripting/PluginBuiltinProvider.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IPluginBuiltinProvider*> g_provider{nullptr};

}  // namespace

void SetPluginBuiltinProvider(IPluginBuiltinProvider* provider) noexcept { g_provider.store(provider); }

IPluginBuiltinProvider* GetPluginBuiltinProvider() noexcept { return g_provider.load(); }

}  // namespace vn::scripting
