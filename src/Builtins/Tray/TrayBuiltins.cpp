// The Tray builtins: hand a window's root to the shell to hide behind a tray icon of its own, and
// ask the shell to bring every such window back. True means the request was handed over; the shell
// acts on it later, on the main thread.
#include <atomic>

#include "Builtins/Tray/TrayBuiltinHost.h"
#include "Builtins/Window/WindowSystem.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

NullTrayBuiltinHost g_nullHost;
std::atomic<ITrayBuiltinHost*> g_host{&g_nullHost};

}  // namespace

void SetTrayBuiltinHost(ITrayBuiltinHost* host) noexcept {
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

ITrayBuiltinHost& TrayBuiltinHost() noexcept { return *g_host.load(std::memory_order_acquire); }

BuiltinResult Bi_TrayMinimizeWindow(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TrayMinimizeWindow, args, result)) return result;
    result.value = Value::Bool(false);
    const WindowHandle window = args[0].AsWindow();
    IWindowSystem& system = CurrentWindowSystem();
    if (window == WindowHandle::Null || !system.IsWindow(window)) return result;
    ITrayBuiltinHost& host = TrayBuiltinHost();
    if (!host.HasMainWindow()) return result;
    // A control stands for its top-level window.
    const WindowHandle root = system.Root(window);
    if (root == WindowHandle::Null) return result;
    result.value = Value::Bool(host.PostMinimizeRequest(root));
    return result;
}

BuiltinResult Bi_TrayRestoreAllWindows(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TrayRestoreAllWindows, args, result)) return result;
    ITrayBuiltinHost& host = TrayBuiltinHost();
    result.value = Value::Bool(host.HasMainWindow() && host.PostRestoreAll());
    return result;
}

}  // namespace vn::scripting
