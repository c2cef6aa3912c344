#pragma once
// What the Window builtins need of the application shell, which lives on a higher floor: a place in its
// table of windows that scripts hide, the two notices about windows that scripts hide and show again,
// and the last window that took the keyboard focus. The shell registers its implementation once its
// main window exists; until then, and in tests that install none, the null host stands in: nothing is
// posted (there is no main window), no window may be hidden and no focus window is known.
//
// Thread: any run thread. Implementations post to the main thread and take the shell table's lock only
// around the hide itself.
#include <functional>
#include <string>

#include "Scripting/Value.h"

namespace vn::scripting {

// Whether the shell let WindowHide hide a window (it must be able to show it again at exit).
enum class HideReservation { Reserved, NotReady, Full, Closed };

class IWindowBuiltinHost {
public:
    virtual ~IWindowBuiltinHost() = default;
    // Whether the main window exists.
    virtual bool HasMainWindow() = 0;
    // Reserves the window a place among the windows the shell shows again at exit and, holding it, runs
    // hide; refused before the shell's table is ready, when it is full and once the program is ending.
    virtual HideReservation ReserveAndHide(WindowHandle window, const std::function<void()>& hide) = 0;
    // Gives back a reservation whose notice could not be posted.
    virtual void CancelHiddenReservation(WindowHandle window) = 0;
    // Posts WindowHide's record (the window and its executable's full path); false when it could not
    // be posted (the record is then released).
    virtual bool PostHiddenWindow(WindowHandle window, std::u16string executablePath) = 0;
    // Posts the forget-hidden notice for a window a builtin made visible; nothing without a main window.
    virtual void PostShownWindow(WindowHandle window) = 0;
    // The window of the latest keyboard-focus event the program has seen; null before any.
    virtual WindowHandle LastFocusWindow() = 0;
};

class NullWindowBuiltinHost final : public IWindowBuiltinHost {
public:
    bool HasMainWindow() override { return false; }
    HideReservation ReserveAndHide(WindowHandle, const std::function<void()>&) override {
        return HideReservation::NotReady;
    }
    void CancelHiddenReservation(WindowHandle) override {}
    bool PostHiddenWindow(WindowHandle, std::u16string) override { return false; }
    void PostShownWindow(WindowHandle) override {}
    WindowHandle LastFocusWindow() override { return WindowHandle::Null; }
};

// The registered host must outlive every run; null restores the null host.
void SetWindowBuiltinHost(IWindowBuiltinHost* host) noexcept;
IWindowBuiltinHost& WindowBuiltinHost() noexcept;

}  // namespace vn::scripting
