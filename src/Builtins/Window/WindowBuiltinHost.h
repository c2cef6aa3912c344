#pragma once
// What the Window builtins need of the application shell, which lives on a higher floor: the two
// notices about windows that scripts hide and show again, the number of windows the shell tracks as
// hidden by scripts, and the last window that took the keyboard focus. The shell registers its
// implementation once its main window exists; until then, and in tests that install none, the null
// host stands in: nothing is posted (there is no main window), no window is tracked and no focus
// window is known.
//
// Thread: any run thread. Implementations only post to the main thread and read atomics.
#include <cstddef>
#include <string>

#include "Scripting/Value.h"

namespace vn::scripting {

class IWindowBuiltinHost {
public:
    virtual ~IWindowBuiltinHost() = default;
    // Whether the main window exists (WindowHide tracks a window only then).
    virtual bool HasMainWindow() = 0;
    // Posts WindowHide's record (the window and its executable's full path); false when it could not
    // be posted (the record is then released).
    virtual bool PostHiddenWindow(WindowHandle window, std::u16string executablePath) = 0;
    // Posts the forget-hidden notice for a window a builtin made visible; nothing without a main window.
    virtual void PostShownWindow(WindowHandle window) = 0;
    // How many windows the shell tracks as hidden by scripts now.
    virtual std::size_t HiddenWindowCount() = 0;
    // The window of the latest keyboard-focus event the program has seen; null before any.
    virtual WindowHandle LastFocusWindow() = 0;
};

class NullWindowBuiltinHost final : public IWindowBuiltinHost {
public:
    bool HasMainWindow() override { return false; }
    bool PostHiddenWindow(WindowHandle, std::u16string) override { return false; }
    void PostShownWindow(WindowHandle) override {}
    std::size_t HiddenWindowCount() override { return 0; }
    WindowHandle LastFocusWindow() override { return WindowHandle::Null; }
};

// The registered host must outlive every run; null restores the null host.
void SetWindowBuiltinHost(IWindowBuiltinHost* host) noexcept;
IWindowBuiltinHost& WindowBuiltinHost() noexcept;

}  // namespace vn::scripting
