/*
 * Keeps the registered source in one atomic pointer; a reader loads it once, so the null test and
 * the call use the same value.
 */
#include "Scripting/ScriptSettings.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<ScriptSettingsSource> g_source{nullptr};

}  // namespace

void SetScriptSettingsSource(ScriptSettingsSource source) noexcept { g_source.store(source); }

std::shared_ptr<const config::Settings> CurrentScriptSettings() {
    const ScriptSettingsSource source = g_source.load();
    return source ? source() : nullptr;
}

}  // namespace vn::scripting
