#pragma once
// Follows the foreground window and applies application groups that act on focus.
// Thread: main.
#include <functional>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

class IForegroundWatcher {
public:
    virtual ~IForegroundWatcher() = default;
    // Uses the input side's application-group index; polls for full screen when asked.
    virtual void Start(bool fullScreenPoll) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void OnForegroundChanged(WindowHandle window) = 0;
    // Publishes the foreground window and whether it runs at an integrity level not below ours.
    virtual void CheckForegroundElevation() = 0;
    // Called with the new foreground window after every applied change, in the order added.
    virtual void AddListener(std::function<void(WindowHandle)> listener) = 0;
    // Timer 7: a foreground window that entered or left full screen is applied again.
    virtual void PollFullScreen() = 0;
    // Timer 11: a foreground change that had to be looked at again.
    virtual void RetryForegroundChange() = 0;
};

class NullForegroundWatcher final : public IForegroundWatcher {
public:
    void Start(bool) override {}
    void Stop() override {}
    bool IsActive() const override { return false; }
    void OnForegroundChanged(WindowHandle) override {}
    void CheckForegroundElevation() override {}
    void AddListener(std::function<void(WindowHandle)>) override {}
    void PollFullScreen() override {}
    void RetryForegroundChange() override {}
};

}  // namespace vn::app
