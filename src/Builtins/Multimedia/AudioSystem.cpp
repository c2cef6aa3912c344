/*
 * Chooses the audio layer in use: one atomic pointer shared by all threads holds an override, and
 * null means the platform's own.
 */
#include "Builtins/Multimedia/AudioSystem.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IAudioSystem*>& OverrideSlot() {
    static std::atomic<IAudioSystem*> system{nullptr};
    return system;
}

}  // namespace

IAudioSystem& CurrentAudioSystem() {
    IAudioSystem* system = OverrideSlot().load(std::memory_order_acquire);
    return system ? *system : PlatformAudioSystem();
}

// Keeps the override it replaces, so nested overrides must end in reverse order.
ScopedAudioSystemOverride::ScopedAudioSystemOverride(IAudioSystem& system)
    : previous_(OverrideSlot().exchange(&system, std::memory_order_acq_rel)) {}

ScopedAudioSystemOverride::~ScopedAudioSystemOverride() { OverrideSlot().store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
