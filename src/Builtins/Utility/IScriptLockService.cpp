/*
 * Holds the current lock service in one atomic pointer; installing null puts the Null service
 * there instead, so readers can dereference it without a check.
 */
#include "Builtins/Utility/IScriptLockService.h"

#include <atomic>

namespace vn::scripting {
namespace {

NullScriptLockService g_nullService;
std::atomic<IScriptLockService*> g_service{&g_nullService};

}  // namespace

void InstallScriptLockService(IScriptLockService* service) {
    g_service.store(service != nullptr ? service : &g_nullService, std::memory_order_release);
}

IScriptLockService& CurrentScriptLockService() { return *g_service.load(std::memory_order_acquire); }

// Swaps in one step, so no install is lost between read and write. Nested scopes must end in
// reverse order.
ScopedScriptLockService::ScopedScriptLockService(IScriptLockService& service)
    : previous_(g_service.exchange(&service, std::memory_order_acq_rel)) {}

ScopedScriptLockService::~ScopedScriptLockService() { g_service.store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
