/*
 * Holds the process-wide preview host in an atomic pointer that is never null, since registering
 * null stores the null host, so readers dereference it unchecked.
 */
#include "Builtins/Capture/CapturePreviewHost.h"

#include <atomic>

namespace vn::scripting {
namespace {

NullCapturePreviewHost g_nullHost;
std::atomic<ICapturePreviewHost*> g_host{&g_nullHost};

}  // namespace

void SetCapturePreviewHost(ICapturePreviewHost* host) noexcept {
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

ICapturePreviewHost& CapturePreviewHost() noexcept { return *g_host.load(std::memory_order_acquire); }

}  // namespace vn::scripting
