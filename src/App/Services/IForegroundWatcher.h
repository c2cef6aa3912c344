#pragma once
// Follows the foreground window and applies application groups that act on focus.
// Thread: main.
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
};

class NullForegroundWatcher final : public IForegroundWatcher {
public:
    void Start(bool) override {}
    void Stop() override {}
    bool IsActive() const override { return false; }
    void OnForegroundChanged(WindowHandle) override {}
    void CheckForegroundElevation() override {}
};

}  // namespace vn::app
