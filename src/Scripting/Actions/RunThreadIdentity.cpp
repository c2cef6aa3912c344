/*
 * Keeps the run id of each thread in thread-local storage and the process-wide run facts in
 * atomics, so any thread can read them without a lock.
 */
#include "Scripting/Actions/RunThreadIdentity.h"

#include <atomic>
#include <thread>

#include "Scripting/Actions/ActionRunObserver.h"
#include "Scripting/Actions/RunInputSupport.h"

namespace vn::scripting {
namespace {

thread_local std::uint32_t t_runThreadId = 0;
std::atomic<std::uint32_t> g_reloadingRunId{0};
std::atomic<bool> g_safeMode{false};
NullRunInputSupport g_nullInput;
// Starts at the null support and is never set to null, so RunInputSupport can dereference it
// unchecked.
std::atomic<IRunInputSupport*> g_input{&g_nullInput};

}  // namespace

std::uint32_t CurrentRunThreadId() noexcept { return t_runThreadId; }
void SetCurrentRunThreadId(std::uint32_t id) noexcept { t_runThreadId = id; }

void SetReloadingRunId(std::uint32_t id) noexcept { g_reloadingRunId.store(id); }
std::uint32_t ReloadingRunId() noexcept { return g_reloadingRunId.load(); }
void ClearReloadingRunId() noexcept { g_reloadingRunId.store(0); }

void SetRunsInSafeMode(bool safeMode) noexcept { g_safeMode.store(safeMode); }
bool RunsInSafeMode() noexcept { return g_safeMode.load(); }

void SetRunInputSupport(IRunInputSupport* support) noexcept {
    // The release store pairs with the acquire load in RunInputSupport: a thread that sees the new
    // pointer also sees the object as built before registration.
    g_input.store(support != nullptr ? support : &g_nullInput, std::memory_order_release);
}
IRunInputSupport& RunInputSupport() noexcept { return *g_input.load(std::memory_order_acquire); }

ActionRunObserverSlot& ProcessActionRunObserver() noexcept {
    static ActionRunObserverSlot slot;
    return slot;
}

void DetachActionRunObserver(IActionRunObserver* observer) noexcept {
    ActionRunObserverSlot& slot = ProcessActionRunObserver();
    // Empties the slot only if it still holds this observer, so another one stays registered. The
    // wait below runs either way.
    slot.observer.compare_exchange_strong(observer, nullptr);
    while (slot.inUse.load() != 0) std::this_thread::yield();
}

}  // namespace vn::scripting
