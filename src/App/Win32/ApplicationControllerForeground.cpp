// The foreground watcher's link to the controller: the enabled state it suspends and resumes, the tray's
// notices, and the input side's group index, hooks and typed text.
#include "App/Win32/ApplicationController.h"
#include "App/Win32/ForegroundPlatformWin32.h"
#include "App/Win32/InputHookService.h"

namespace vn::app {

// Carries the foreground watcher's decisions into the controller: a suspension stores state 2 with
// the group name as its reason, and a resume stores 0 and clears the reason. Both then refresh the
// tray, hook state and overlay before switching the input side. BuildForegroundWatcher joins the
// platform, this shell and the watcher, and leaves the controller owning all three.
class ControllerForegroundShell final : public IForegroundShell {
public:
    explicit ControllerForegroundShell(ApplicationController& controller) : c_(controller) {}
    std::uint8_t EnabledState() override { return c_.enabledState_.load(); }
    void SuspendForGroup(std::u16string_view groupName) override {
        // State and reason are written before Republish, so the refreshes it starts already find
        // the new values.
        c_.enabledState_ = 2;
        c_.autoDisableReason_ = std::u16string(groupName);
        Republish();
        c_.input_->SetSuspended(true);
    }
    void ResumeFromSuspension() override {
        c_.enabledState_ = 0;
        c_.autoDisableReason_.clear();
        Republish();
        c_.input_->SetSuspended(false);
    }
    void SetNoGlobalActionsNotice(bool on, std::u16string_view groupName) override {
        c_.SetNoGlobalActionsNotice(on, groupName);
    }

private:
    void Republish() {
        c_.UpdateTrayTooltip();
        c_.PublishHookState();
        c_.UpdateOverlayZOrder();
    }
    ApplicationController& c_;
};

void ApplicationController::BuildForegroundWatcher() {
    // The input service must exist by now: this pointer is null before CreateServices, and the
    // callbacks below use it without a check.
    InputHookService* input = inputService_;
    auto platform = std::make_unique<ForegroundPlatformWin32>(
        [this](UINT_PTR id, UINT milliseconds, bool start) {
            if (start) StartMainWindowTimer(id, milliseconds);
            else KillMainWindowTimer(id);
        },
        [input] { return input->Manager().KeyboardHookInstalled(); }, [input] { input->ResetTypedText(); });
    ForegroundPlatformWin32* platformView = platform.get();
    foregroundShell_ = std::make_unique<ControllerForegroundShell>(*this);
    auto watcher = std::make_unique<ForegroundWatcher>(*platform, *foregroundShell_,
                                                       [input] { return input->Manager().GroupIndex(); });
    // The platform and the watcher need each other, so the platform is built first and gets its
    // watcher here. The raw view stays valid after the move below, which transfers ownership but
    // leaves the object where it is.
    platformView->SetWatcher(watcher.get());
    foregroundPlatform_ = std::move(platform);
    foregroundWatcher_ = std::move(watcher);
}

}  // namespace vn::app
