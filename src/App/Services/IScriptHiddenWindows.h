#pragma once
// Windows that scripts hid, shown again from the tray menu and at exit.
// Thread: main, except ReserveAndHide, CancelReservation and Count, which run threads call (WindowHide).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "App/Services/ServicePayloads.h"
#include "App/Shell/WindowHandle.h"
#include "Builtins/Window/WindowBuiltinHost.h"

namespace vn::app {

// Whether WindowHide may hide a window: only with a place in the table, so that every window a script
// hides is shown again at exit. NotReady: no owner window yet (start-up) or no shell; Full: as many
// windows as the table restores; Closed: the program is ending and its last show-all has run.
using scripting::HideReservation;

class IScriptHiddenWindows {
public:
    virtual ~IScriptHiddenWindows() = default;
    // Reserves the window a place and runs hide while holding it, so that the final show-all comes
    // either before the reservation (refused) or after the hide (shown). A window already held takes no
    // second place.
    virtual HideReservation ReserveAndHide(WindowHandle window, const std::function<void()>& hide) = 0;
    // Gives a reservation back when its notice could not be posted (the caller shows the window again).
    virtual void CancelReservation(WindowHandle window) = 0;
    virtual void Add(std::shared_ptr<HiddenWindowNotice> notice) = 0;
    virtual void Forget(WindowHandle window) = 0;
    // The tray menu's "Show Hidden Windows".
    virtual void ShowAll() = 0;
    // WM_DESTROY and WM_ENDSESSION: the same, and from then on every reservation is refused.
    virtual void ShowAllForExit() = 0;
    virtual void RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) = 0;
    virtual bool HasEntries() const = 0;
    // Timer 10: forgets windows that are gone or shown again.
    virtual void Upkeep() = 0;
    // How many windows the table holds or has reserved now; an atomic read.
    virtual std::size_t Count() const noexcept = 0;
};

class NullScriptHiddenWindows final : public IScriptHiddenWindows {
public:
    HideReservation ReserveAndHide(WindowHandle, const std::function<void()>&) override {
        return HideReservation::NotReady;
    }
    void CancelReservation(WindowHandle) override {}
    void Add(std::shared_ptr<HiddenWindowNotice>) override {}
    void Forget(WindowHandle) override {}
    void ShowAll() override {}
    void ShowAllForExit() override {}
    void RestoreAfterRestart(WindowHandle, std::u16string) override {}
    bool HasEntries() const override { return false; }
    void Upkeep() override {}
    std::size_t Count() const noexcept override { return 0; }
};

}  // namespace vn::app
