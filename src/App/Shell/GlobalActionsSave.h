#pragma once
// Saving the configuration after the tray's Global Actions switch. The save runs in the background; when
// the file is password-protected and no password that opens it is at hand, the outcome comes back to the
// main thread and the user is asked for the password (once at a time, never while the program is about
// to close). An entered password queues the save again, and a wrong one brings the prompt back with its
// retry line; Cancel keeps the switch for this run only.
//
// Every clear copy of a password made here is zeroed before it is released.
// Thread: main; the completion a save gets runs on the save queue's thread and only posts.
#include <functional>
#include <optional>
#include <string>

#include "App/Shell/SettingsSave.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

class IGlobalActionsSaveHost {
public:
    virtual ~IGlobalActionsSaveHost() = default;
    // Queues a save of the current settings with the password (empty: none).
    virtual void QueueSettingsSave(const config::SecurePasswordBuffer& password,
                                   std::function<void(QueuedConfigSaveOutcome)> completion) = 0;
    // A callable for the save queue's thread that tells the main thread a password is needed, when the
    // main window still exists.
    virtual std::function<void()> PasswordNeededPoster() = 0;
    virtual bool IsCloseDeferred() const = 0;
    // The password prompt owned by the main window; nothing on Cancel.
    virtual std::optional<std::u16string> AskPassword(bool showRetryLine) = 0;
    // While the configuration window is attached it owns the saves: an entered password queues nothing.
    virtual bool IsConfigWindowAttached() const = 0;
};

class GlobalActionsSave {
public:
    explicit GlobalActionsSave(IGlobalActionsSaveHost& host) : host_(host) {}
    GlobalActionsSave(const GlobalActionsSave&) = delete;
    GlobalActionsSave& operator=(const GlobalActionsSave&) = delete;

    // The password is released (its memory zeroed) before this returns.
    void Queue(config::SecurePasswordBuffer password);
    // Outcomes other than NoPassword, a second one while the prompt is open, and any during a deferred
    // close do nothing.
    void OnSaved(QueuedConfigSaveOutcome outcome);

    bool PromptActive() const { return promptActive_; }
    // The last queued save carried a password: a new prompt shows the retry line.
    bool SaveHadPassword() const { return saveHadPassword_; }

private:
    IGlobalActionsSaveHost& host_;
    bool promptActive_ = false;
    bool saveHadPassword_ = false;
};

}  // namespace vn::app
