/*
 * Queue starts a save and notes whether it carried a password; a NoPassword outcome reaches
 * OnSaved, which prompts and calls Queue again.
 */
#include "App/Shell/GlobalActionsSave.h"

#include <utility>

namespace vn::app {

void GlobalActionsSave::Queue(config::SecurePasswordBuffer password) {
    saveHadPassword_ = !password.Empty();
    // The poster is fetched here, before queueing, so the completion captures neither this object
    // nor the host.
    host_.QueueSettingsSave(password, [post = host_.PasswordNeededPoster()](QueuedConfigSaveOutcome outcome) {
        if (outcome == QueuedConfigSaveOutcome::NoPassword && post) post();
    });
}

void GlobalActionsSave::OnSaved(QueuedConfigSaveOutcome outcome) {
    if (outcome != QueuedConfigSaveOutcome::NoPassword || promptActive_ || host_.IsCloseDeferred()) return;
    promptActive_ = true;
    std::optional<std::u16string> entered = host_.AskPassword(saveHadPassword_);
    promptActive_ = false;
    if (!entered) return;  // the switch stays in effect for this run, unsaved
    config::SecurePasswordBuffer copy(*entered);
    config::WipeText(*entered);
    if (!host_.IsConfigWindowAttached()) Queue(std::move(copy));
}

}  // namespace vn::app
