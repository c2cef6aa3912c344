/*
 * Keeps the process-wide host in one atomic pointer; the release store pairs with the acquire
 * load, so a run thread that sees a new host also sees it fully built.
 */
#include "Builtins/UI/UiBuiltinHost.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IUiBuiltinHost*>& RegisteredHost() {
    static std::atomic<IUiBuiltinHost*> host{nullptr};
    return host;
}

}  // namespace

void SetUiBuiltinHost(IUiBuiltinHost* host) noexcept { RegisteredHost().store(host, std::memory_order_release); }

IUiBuiltinHost& UiBuiltinHost() noexcept {
    static NullUiBuiltinHost nullHost;
    IUiBuiltinHost* host = RegisteredHost().load(std::memory_order_acquire);
    return host ? *host : nullHost;
}

}  // namespace vn::scripting
