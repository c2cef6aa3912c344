/*
 * Serves script requests that concern the configuration window, the console and the print log.
 * Both opening calls first compare the main window's thread with the caller's, because a main
 * thread that waited for itself would never get to the opening. From other threads the outcome
 * comes back through shared state.
 */
#include "App/Win32/UiBuiltinShellHost.h"

#include <windows.h>

#include <atomic>
#include <chrono>

#include "App/Win32/MainThreadCalls.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Win32/WideText.h"
#include "Console/DiagnosticOutput.h"

namespace vn::app {

bool UiBuiltinShellHost::OpenConfigWindow() {
    if (!mainWindow_.Exists() || !openConfigWindow_) return false;
    if (::GetWindowThreadProcessId(mainWindow_.Window(), nullptr) == ::GetCurrentThreadId()) return openConfigWindow_();
    // Shared ownership keeps the flag alive should the closure run after this call has given up at
    // 3 s.
    auto opened = std::make_shared<std::atomic<bool>>(false);
    if (!InvokeOnMainThread(&mainWindow_, [opened, open = openConfigWindow_] { opened->store(open()); },
                            std::chrono::milliseconds(3000)))
        return false;
    return opened->load();
}

void UiBuiltinShellHost::ClearPrintLog() {
    console_->ClearUserTab();
    // Lines printed while the console was closed go too; a missing file is no failure.
    ::DeleteFileW(base::AsWide(DiagnosticOutput::LogFilePath(base::kUserStream)));
}

bool UiBuiltinShellHost::OpenConsoleAndWait(std::stop_token stop) {
    const HWND window = mainWindow_.Window();
    if (window && ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId())
        return mainWindow_.Post(MainWindowMessage::OpenConsole, 0, 0);
    // Owned jointly with the posted message, so a stopped run can leave first.
    auto waiter = std::make_shared<ConsoleOpenWaiter>();
    if (!mainWindow_.PostWithPayload(MainWindowMessage::OpenConsole, 0, waiter)) return false;
    return waiter->Wait([&stop] { return stop.stop_requested(); });
}

}  // namespace vn::app
