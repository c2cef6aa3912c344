/*
 * Picks the platform the sandbox reads from: an atomic pointer holds the override, null selects
 * PlatformSandboxReads, and each scope restores the pointer it replaced, so nested overrides must
 * end in reverse order.
 */
#include "Sandbox/SandboxPlatform.h"

#include <atomic>

namespace vn::sandbox {
namespace {

std::atomic<const ISandboxPlatform*> g_override{nullptr};

}  // namespace

const ISandboxPlatform& CurrentSandboxPlatform() {
    const ISandboxPlatform* chosen = g_override.load(std::memory_order_acquire);
    return chosen ? *chosen : PlatformSandboxReads();
}

ScopedSandboxPlatformOverride::ScopedSandboxPlatformOverride(const ISandboxPlatform& platform)
    : previous_(g_override.exchange(&platform, std::memory_order_acq_rel)) {}

ScopedSandboxPlatformOverride::~ScopedSandboxPlatformOverride() { g_override.store(previous_, std::memory_order_release); }

}  // namespace vn::sandbox
