/*
 * Chooses the sound layer through one process-wide atomic pointer: null selects the platform's.
 */
#include "Builtins/Multimedia/SoundOutput.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<ISoundOutput*>& OverrideSlot() {
    static std::atomic<ISoundOutput*> output{nullptr};
    return output;
}

}  // namespace

ISoundOutput& CurrentSoundOutput() {
    ISoundOutput* output = OverrideSlot().load(std::memory_order_acquire);
    return output ? *output : PlatformSoundOutput();
}

// Saves the pointer it replaces, so nested overrides must end in reverse order; the output must
// outlive its override.
ScopedSoundOutputOverride::ScopedSoundOutputOverride(ISoundOutput& output)
    : previous_(OverrideSlot().exchange(&output, std::memory_order_acq_rel)) {}

ScopedSoundOutputOverride::~ScopedSoundOutputOverride() { OverrideSlot().store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
