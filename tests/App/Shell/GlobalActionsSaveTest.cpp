// The save after the tray's Global Actions switch: which outcomes reach the main thread, the password
// prompt and its retry line, Cancel, the non-reentrant prompt, a deferred close and an attached
// configuration window.
#include "App/Shell/GlobalActionsSave.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vn::app {
namespace {

// Keeps each queued save open until a test finishes it, so a test decides when an outcome arrives
// and can act in between. Nothing here runs on another thread.
class FakeHost final : public IGlobalActionsSaveHost {
public:
    void QueueSettingsSave(const config::SecurePasswordBuffer& password,
                           std::function<void(QueuedConfigSaveOutcome)> completion) override {
        // Stores the revealed text because the buffer is only borrowed for the call; an empty
        // entry is a save without a password.
        savedPasswords.push_back(password.Reveal());
        completions.push_back(std::move(completion));
    }
    std::function<void()> PasswordNeededPoster() override {
        // Only counts the post. A test has to call OnSaved itself to play the main thread
        // receiving it. The callable keeps this host's address, so the host must outlive the
        // completions.
        return [this] { ++posts; };
    }
    bool IsCloseDeferred() const override { return closeDeferred; }
    std::optional<std::u16string> AskPassword(bool showRetryLine) override {
        prompts.push_back(showRetryLine);
        // Runs before the answer is taken, while the caller is still inside the prompt, just as
        // messages arrive during a modal dialog.
        if (duringPrompt) duringPrompt();
        // Running out of answers counts as Cancel, so a test that scripts none gets a prompt that
        // queues no save.
        if (answers.empty()) return std::nullopt;
        std::optional<std::u16string> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool IsConfigWindowAttached() const override { return configWindowAttached; }

    // Finishes the last queued save with the outcome, as the save queue's thread would.
    void Complete(QueuedConfigSaveOutcome outcome) { completions.back()(outcome); }

    std::vector<std::u16string> savedPasswords;
    std::vector<std::function<void(QueuedConfigSaveOutcome)>> completions;
    int posts = 0;
    std::vector<bool> prompts;  // the retry line of each prompt shown
    std::vector<std::optional<std::u16string>> answers;  // nullopt: Cancel
    std::function<void()> duringPrompt;
    bool closeDeferred = false;
    bool configWindowAttached = false;
};

// Follows each outcome through both halves: the completion decides whether to post, and OnSaved
// decides whether to prompt. Both must single out NoPassword, so the one expected count serves for
// posts and prompts alike.
TEST(GlobalActionsSaveTest, OnlyAMissingPasswordIsPostedBack) {
    struct Case {
        QueuedConfigSaveOutcome outcome;
        int posts;
    };
    const Case cases[] = {{QueuedConfigSaveOutcome::Written, 0},
                          {QueuedConfigSaveOutcome::Superseded, 0},
                          {QueuedConfigSaveOutcome::NoPassword, 1},
                          {QueuedConfigSaveOutcome::WriteFailed, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        FakeHost host;
        GlobalActionsSave save(host);
        save.Queue({});
        ASSERT_EQ(host.savedPasswords, std::vector<std::u16string>{u""});
        EXPECT_FALSE(save.SaveHadPassword());
        host.Complete(c.outcome);
        EXPECT_EQ(host.posts, c.posts);
        save.OnSaved(c.outcome);  // only the posted one prompts
        EXPECT_EQ(host.prompts.size(), static_cast<std::size_t>(c.posts));
    }
}

// The retry line depends on the save before the prompt. The first save carried no password, so the
// first prompt goes without it (false); the second carried "wrong", so the next prompt shows it
// (true).
TEST(GlobalActionsSaveTest, AWrongPasswordPromptsAgainWithTheRetryLineAndCancelKeepsTheSwitchUnsaved) {
    FakeHost host;
    GlobalActionsSave save(host);
    host.answers = {u"wrong", std::nullopt};
    save.Queue({});
    host.Complete(QueuedConfigSaveOutcome::NoPassword);
    save.OnSaved(QueuedConfigSaveOutcome::NoPassword);  // first prompt: "wrong" queues a save with it
    EXPECT_EQ(host.savedPasswords, (std::vector<std::u16string>{u"", u"wrong"}));
    EXPECT_TRUE(save.SaveHadPassword());
    host.Complete(QueuedConfigSaveOutcome::NoPassword);  // it does not open the file
    EXPECT_EQ(host.posts, 2);
    save.OnSaved(QueuedConfigSaveOutcome::NoPassword);  // second prompt, with the retry line: Cancel
    EXPECT_EQ(host.prompts, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.savedPasswords.size(), 2u);  // Cancel queued nothing
    EXPECT_FALSE(save.PromptActive());
}

TEST(GlobalActionsSaveTest, ARightPasswordEndsTheCycle) {
    FakeHost host;
    GlobalActionsSave save(host);
    host.answers = {u"secret"};
    save.Queue({});
    // The first save's completion is never run here, so the post count stays 0. The answer
    // "secret" queues a second save, and that is the one Complete then finishes as written.
    save.OnSaved(QueuedConfigSaveOutcome::NoPassword);
    host.Complete(QueuedConfigSaveOutcome::Written);
    EXPECT_EQ(host.savedPasswords, (std::vector<std::u16string>{u"", u"secret"}));
    EXPECT_EQ(host.posts, 0);
    EXPECT_EQ(host.prompts.size(), 1u);
}

TEST(GlobalActionsSaveTest, ASecondOutcomeWhileThePromptIsOpenIsIgnored) {
    FakeHost host;
    GlobalActionsSave save(host);
    // Sends a second outcome from inside the first prompt. If it were not ignored, it would open
    // another prompt, which would run this callable again without end.
    host.duringPrompt = [&] {
        EXPECT_TRUE(save.PromptActive());
        save.OnSaved(QueuedConfigSaveOutcome::NoPassword);
    };
    save.OnSaved(QueuedConfigSaveOutcome::NoPassword);
    EXPECT_EQ(host.prompts.size(), 1u);
    // The flag must drop once the prompt returns, or later password requests would be ignored too.
    EXPECT_FALSE(save.PromptActive());
}

TEST(GlobalActionsSaveTest, NoPromptDuringADeferredCloseAndNoSaveWhileTheConfigurationWindowIsAttached) {
    FakeHost closing;
    closing.closeDeferred = true;
    GlobalActionsSave closingSave(closing);
    // While a close is deferred, the outcome is dropped before any prompt appears.
    closingSave.OnSaved(QueuedConfigSaveOutcome::NoPassword);
    EXPECT_TRUE(closing.prompts.empty());

    FakeHost attached;
    attached.configWindowAttached = true;
    // A real answer is scripted so that the missing save can only come from the attached window,
    // not from a Cancel.
    attached.answers = {u"secret"};
    GlobalActionsSave attachedSave(attached);
    attachedSave.OnSaved(QueuedConfigSaveOutcome::NoPassword);
    // The prompt still appears; the attached window only stops the save that would follow the
    // answer.
    EXPECT_EQ(attached.prompts.size(), 1u);
    EXPECT_TRUE(attached.savedPasswords.empty());
}

}  // namespace
}  // namespace vn::app
