/*
 * Answers with the installed override, else the platform's own layer.
 */
#include "Builtins/SynthesisedInput/InputPlatform.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IInputPlatform*> g_override{nullptr};

}  // namespace

IInputPlatform& CurrentInputPlatform() {
    IInputPlatform* platform = g_override.load(std::memory_order_acquire);
    return platform != nullptr ? *platform : PlatformInputPlatform();
}

// Keeps the pointer it replaces, so scopes nest; they must end in reverse order, and the platform
// must outlive its scope.
ScopedInputPlatformOverride::ScopedInputPlatformOverride(IInputPlatform& platform)
    : previous_(g_override.exchange(&platform, std::memory_order_acq_rel)) {}

ScopedInputPlatformOverride::~ScopedInputPlatformOverride() { g_override.store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
