// The controller's two small operations that change state outside the configuration record and save
// it in the background: switching the active gesture profile, and saving after the tray's Global
// Actions switch (with the password prompt a protected configuration needs).
#include <windows.h>

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Shell/GestureProfileSwitch.h"
#include "App/Win32/ApplicationController.h"
#include "Base/Strings/StringId.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Storage/Win32/StateFileStore.h"

namespace vn::app {

class ControllerProfileSwitchHost final : public IGestureProfileSwitchHost {
public:
    explicit ControllerProfileSwitchHost(ApplicationController& controller) : c_(controller) {}
    void SetActiveProfile(std::string profileIdUtf8) override {
        ActiveGestureProfile::Instance().Set(std::move(profileIdUtf8));
    }
    void ApplyActiveProfile() override { c_.input_->ApplyActiveGestureProfile(); }
    std::u16string EffectiveConfigPath() const override { return c_.GetEffectiveConfigPath(); }
    void QueueProfileStateSave(std::u16string path, std::string profileIdUtf8) override {
        // The job holds its own copies: it may run after this controller's state has moved on.
        (void)c_.SaveQueue().Enqueue(SaveSlot::GestureProfile, [path = std::move(path), id = std::move(profileIdUtf8)] {
            (void)config::SaveGestureProfileState(path, id);
        });
    }

private:
    ApplicationController& c_;
};

class ControllerGlobalActionsSaveHost final : public IGlobalActionsSaveHost {
public:
    explicit ControllerGlobalActionsSaveHost(ApplicationController& controller) : c_(controller) {}
    void QueueSettingsSave(const config::SecurePasswordBuffer& password,
                           std::function<void(QueuedConfigSaveOutcome)> completion) override {
        c_.QueueSettingsSave(&password, std::move(completion));
    }
    std::function<void()> PasswordNeededPoster() override {
        // The handle, not the window object: the save queue's thread must not reach the controller.
        HWND window = c_.mainWindow_ ? c_.mainWindow_->Window() : nullptr;
        return [window] {
            if (window && ::IsWindow(window))
                ::PostMessageW(window, MessageId(MainWindowMessage::GlobalActionsSaved), 0,
                               static_cast<LPARAM>(QueuedConfigSaveOutcome::NoPassword));
        };
    }
    bool IsCloseDeferred() const override { return c_.closeDeferred_; }
    std::optional<std::u16string> AskPassword(bool showRetryLine) override {
        HWND owner = c_.mainWindow_ && c_.mainWindow_->Exists() ? c_.mainWindow_->Window() : nullptr;
        return ShowEnterPasswordDialog(owner, showRetryLine,
                                       static_cast<unsigned>(base::StringId::EnterPasswordGlobalActionsPrompt));
    }
    bool IsConfigWindowAttached() const override { return c_.configChannel_->IsAttached(); }

private:
    ApplicationController& c_;
};

void ApplicationController::BuildGlobalActionsSave() {
    globalActionsSaveHost_ = std::make_unique<ControllerGlobalActionsSaveHost>(*this);
    globalActionsSave_ = std::make_unique<GlobalActionsSave>(*globalActionsSaveHost_);
}

bool ApplicationController::SwitchGestureProfile(const std::string& profileIdUtf8) {
    ControllerProfileSwitchHost host(*this);
    return SwitchActiveGestureProfile(*currentSettings_, profileIdUtf8, host);
}

void ApplicationController::QueueGlobalActionsSave(config::SecurePasswordBuffer password) {
    globalActionsSave_->Queue(std::move(password));
}

void ApplicationController::OnGlobalActionsSaved(QueuedConfigSaveOutcome outcome) {
    globalActionsSave_->OnSaved(outcome);
}

}  // namespace vn::app
