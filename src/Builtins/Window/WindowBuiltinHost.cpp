/*
 * Keeps one process-wide host pointer and answers with the null host while none is set.
 */
#include "Builtins/Window/WindowBuiltinHost.h"

#include <atomic>

namespace vn::scripting {
namespace {

NullWindowBuiltinHost& NullHost() {
    static NullWindowBuiltinHost host;
    return host;
}

std::atomic<IWindowBuiltinHost*>& RegisteredHost() {
    static std::atomic<IWindowBuiltinHost*> host{nullptr};
    return host;
}

}  // namespace

void SetWindowBuiltinHost(IWindowBuiltinHost* host) noexcept { RegisteredHost().store(host, std::memory_order_release); }

IWindowBuiltinHost& WindowBuiltinHost() noexcept {
    // The acquire load pairs with the release store, so a new host is seen fully built.
    IWindowBuiltinHost* host = RegisteredHost().load(std::memory_order_acquire);
    return host ? *host : NullHost();
}

}  // namespace vn::scripting
