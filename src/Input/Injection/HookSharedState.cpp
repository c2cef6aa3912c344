/*
 * Holds the process-wide key state and the published hook settings.
 */
#include "Input/Injection/HookSharedState.h"

#include <algorithm>

#include "Input/Injection/HookThreadSettings.h"

namespace vn::input {
namespace {

HookThreadSettings g_hookSettings;
std::atomic<std::int32_t> g_interCharacterDelayMs{30};

}  // namespace

HookSharedState& SharedHookState() noexcept {
    static HookSharedState state;
    return state;
}

const HookThreadSettings& CurrentHookThreadSettings() noexcept { return g_hookSettings; }

void PublishHookThreadSettings(const HookThreadSettings& settings) noexcept {
    // A plain copy without a lock, which relies on the main thread being both writer and reader;
    // the delay alone is atomic, for the other threads.
    g_hookSettings = settings;
    g_interCharacterDelayMs.store(settings.interCharacterDelayMs, std::memory_order_relaxed);
}

std::chrono::milliseconds PublishedInterCharacterDelay() noexcept {
    // A negative setting counts as no pause.
    return std::chrono::milliseconds(std::max(0, g_interCharacterDelayMs.load(std::memory_order_relaxed)));
}

}  // namespace vn::input
