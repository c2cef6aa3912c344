#pragma once
// What the UI builtins need of the application shell, which lives on a higher floor: the presenter of
// display messages (asked anew on every call, so a plugin taking the role over gets the later calls),
// the console's User tab and log file, and the console and settings windows. The shell registers its
// implementation once its services exist; until then, and in tests that install none, the null host
// stands in: messages get ids and show nothing, and nothing opens.
//
// Thread: any run thread.
#include <memory>
#include <stop_token>

#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::scripting {

class IUiBuiltinHost {
public:
    virtual ~IUiBuiltinHost() = default;
    virtual std::shared_ptr<app::IDisplayMessagePresenter> DisplayMessages() = 0;
    // Empties the console's User tab (when the console is open) and deletes the User stream's log file.
    virtual void ClearPrintLog() = 0;
    // Opens the console on its User tab and waits until it is shown; false when there is no console.
    virtual bool OpenConsoleAndWait(std::stop_token stop) = 0;
    // Opens the configuration window; false when it cannot be opened.
    virtual bool OpenConfigWindow() = 0;
};

class NullUiBuiltinHost final : public IUiBuiltinHost {
public:
    std::shared_ptr<app::IDisplayMessagePresenter> DisplayMessages() override {
        return std::make_shared<app::NullDisplayMessagePresenter>();
    }
    void ClearPrintLog() override {}
    bool OpenConsoleAndWait(std::stop_token) override { return false; }
    bool OpenConfigWindow() override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetUiBuiltinHost(IUiBuiltinHost* host) noexcept;
IUiBuiltinHost& UiBuiltinHost() noexcept;

}  // namespace vn::scripting
