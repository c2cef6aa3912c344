/*
 * Holds the process-wide pointers through which scripts reach the timer, folder-watch and
 * serial-port services. Each slot starts at its null service and Store never puts a null pointer
 * in, so the accessors dereference without a check. The three slots are stored one after another,
 * so a concurrent reader may briefly see a mix of old and new services.
 */
#include "Scripting/Services/ScriptServices.h"

#include <atomic>

namespace vn::scripting {
namespace {

NullScriptTimerService g_nullTimers;
NullScriptFolderWatchService g_nullWatches;
NullScriptSerialPortService g_nullSerialPorts;
std::atomic<IScriptTimerService*> g_timers{&g_nullTimers};
std::atomic<IScriptFolderWatchService*> g_watches{&g_nullWatches};
std::atomic<IScriptSerialPortService*> g_serialPorts{&g_nullSerialPorts};

template <typename T, typename N>
void Store(std::atomic<T*>& slot, T* service, N& null) {
    // Pairs with the acquire loads below: a thread that gets the pointer also sees the writes made
    // before it was registered.
    slot.store(service ? service : &null, std::memory_order_release);
}

}  // namespace

void SetProcessScriptServices(const ScriptServiceSet& services) noexcept {
    Store<IScriptTimerService>(g_timers, services.timers, g_nullTimers);
    Store<IScriptFolderWatchService>(g_watches, services.folderWatches, g_nullWatches);
    Store<IScriptSerialPortService>(g_serialPorts, services.serialPorts, g_nullSerialPorts);
}

IScriptTimerService& ProcessScriptTimers() noexcept { return *g_timers.load(std::memory_order_acquire); }
IScriptFolderWatchService& ProcessFolderWatches() noexcept { return *g_watches.load(std::memory_order_acquire); }
IScriptSerialPortService& ProcessSerialPorts() noexcept { return *g_serialPorts.load(std::memory_order_acquire); }

ScopedProcessScriptServices::ScopedProcessScriptServices(const ScriptServiceSet& services)
    : previousTimers_(&ProcessScriptTimers()),
      previousWatches_(&ProcessFolderWatches()),
      previousSerialPorts_(&ProcessSerialPorts()) {
    SetProcessScriptServices(services);
}

ScopedProcessScriptServices::~ScopedProcessScriptServices() {
    SetProcessScriptServices({previousTimers_, previousWatches_, previousSerialPorts_});
}

}  // namespace vn::scripting
