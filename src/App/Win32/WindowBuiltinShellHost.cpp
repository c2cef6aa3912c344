/*
 * Converts script window handles and forwards them, keeping no state of its own. Hide and show
 * notices are posted to the main window, while reservations go directly to the hidden-window table
 * on the calling thread.
 */
#include "App/Win32/WindowBuiltinShellHost.h"

#include "App/Services/HiddenWindowNotice.h"
#include "Input/LastFocusWindow.h"

namespace vn::app {
namespace {

HWND ToHwnd(scripting::WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

}  // namespace

bool WindowBuiltinShellHost::HasMainWindow() { return mainWindow_.Exists(); }

// A path cannot travel in a message parameter, so it goes with the handle in a shared payload. The
// result tells about the post, not about its handling.
bool WindowBuiltinShellHost::PostHiddenWindow(scripting::WindowHandle window, std::u16string executablePath) {
    auto notice = std::make_shared<HiddenWindowNotice>();
    notice->window = ToHwnd(window);
    notice->executablePath = std::move(executablePath);
    return mainWindow_.PostWithPayload(MainWindowMessage::WindowHiddenByScript, 0, std::move(notice));
}

void WindowBuiltinShellHost::PostShownWindow(scripting::WindowHandle window) {
    (void)mainWindow_.Post(MainWindowMessage::WindowShownByScript, 0, reinterpret_cast<LPARAM>(ToHwnd(window)));
}

// The hide callback is handed over, not run here, so the table controls its order relative to the
// reservation.
scripting::HideReservation WindowBuiltinShellHost::ReserveAndHide(scripting::WindowHandle window,
                                                                  const std::function<void()>& hide) {
    return hiddenWindows_->ReserveAndHide(ToHwnd(window), hide);
}

void WindowBuiltinShellHost::CancelHiddenReservation(scripting::WindowHandle window) {
    hiddenWindows_->CancelReservation(ToHwnd(window));
}

scripting::WindowHandle WindowBuiltinShellHost::LastFocusWindow() {
    return static_cast<scripting::WindowHandle>(reinterpret_cast<std::uintptr_t>(input::LastFocusWindow()));
}

}  // namespace vn::app
