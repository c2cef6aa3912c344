#include "App/Win32/TrayBuiltinShellHost.h"

#include "App/Win32/TrayMinimizeRequest.h"

namespace vn::app {

bool TrayBuiltinShellHost::PostMinimizeRequest(scripting::WindowHandle root) {
    if (!mainWindow_.Exists()) return false;
    // A request that cannot be posted is released at once, its own icon with it.
    return mainWindow_.PostWithPayload(MainWindowMessage::MinimizeWindowToTray, 0,
                                       MakeTrayMinimizeRequest(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(root))));
}

bool TrayBuiltinShellHost::PostRestoreAll() {
    return mainWindow_.Exists() && mainWindow_.Post(MainWindowMessage::RestoreAllMinimizedWindows, 0, 0);
}

}  // namespace vn::app
