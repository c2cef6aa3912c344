/*
 * Runs the password operations against a real protected file in a scratch folder, with a scripted
 * prompt in place of the dialogs. The operations share two process-wide states, the password cache
 * and the count of wrong passwords, which the fixture resets around the tests. Start-up unlocking
 * tries the cache, then asks, and after three wrong answers hands over to a callback. The lookups
 * and the text reader work without a prompt and differ in whether they test or cache a password.
 */
#include "Storage/Protection/PasswordOperations.h"

#include <gtest/gtest.h>

#include <deque>

#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::config {
namespace {

using testing::kTestIterations;
using testing::ScratchFolder;

// Answers the password prompts from a script: a text for OK, nothing for Cancel.
class ScriptedPrompt final : public IPasswordPrompt {
public:
    // Records the request before answering, so cancelled dialogs are counted too. A script that
    // has run out answers Cancel, which ends loops that would otherwise keep asking.
    std::optional<std::u16string> AskForPassword(bool showRetryLine, base::StringId prompt) override {
        retryLines.push_back(showRetryLine);
        prompts.push_back(prompt);
        if (answers.empty()) return std::nullopt;
        std::optional<std::u16string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::u16string>> answers;
    // One entry per dialog: whether it showed the line about a wrong earlier attempt.
    std::vector<bool> retryLines;
    std::vector<base::StringId> prompts;
};

class PasswordOperationsTest : public ::testing::Test {
protected:
    // The cache and the counter outlive a single test, so they are set to a known state here. The
    // file is protected with the password "right" and holds a cache time of 30, the value by which
    // the tests recognise that it was really loaded.
    void SetUp() override {
        PasswordCache::Instance().SetLifetimeSeconds(60);
        PasswordCache::Instance().Clear();
        WrongPasswordCount() = 0;
        path = folder.Path("config.toml");
        ASSERT_EQ(WriteProtectedFile(path, "[general]\npassword_cache_seconds = 30\n", u"right", kTestIterations),
                  ProtectedWriteResult::Written);
    }
    void TearDown() override {
        PasswordCache::Instance().Clear();
        WrongPasswordCount() = 0;
    }
    ScratchFolder folder;
    std::u16string path;
};

TEST_F(PasswordOperationsTest, ThreeWrongPasswordsLeadToTheLoadFailureFlowWithoutAFourthDialog) {
    ScriptedPrompt prompt;
    // The right password waits in fourth place. A fourth dialog would therefore open the file and
    // change the result.
    prompt.answers = {u"one", u"two", u"three", u"right"};
    std::string reasonSeen;
    Settings settings;
    // The callback receives the reason and may supply other settings and another path. Returning
    // true makes the unlock report OtherSettings with these values, returning false makes it
    // report ExitRequested.
    const StartupUnlock unlock = UnlockProtectedConfigAtStartup(
        path, settings, prompt, [&](std::string_view reason, Settings& fallback, std::u16string& chosen) {
            reasonSeen = reason;
            fallback.general.password_cache_seconds = 7;
            chosen = u"elsewhere.toml";
            return true;
        });
    EXPECT_EQ(unlock.result, StartupUnlockResult::OtherSettings);
    EXPECT_EQ(prompt.prompts.size(), 3u);
    // The first dialog has no retry line, the two that follow a wrong password do.
    EXPECT_EQ(prompt.retryLines, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(prompt.prompts[0], base::StringId::EnterPasswordConfigPrompt);
    EXPECT_EQ(reasonSeen, kTooManyWrongPasswordsReason);
    EXPECT_EQ(settings.general.password_cache_seconds, 7u);
    EXPECT_EQ(unlock.effectivePath, u"elsewhere.toml");
    EXPECT_EQ(WrongPasswordCount().load(), 3);

    // The flow may also end the program.
    const StartupUnlock exit = UnlockProtectedConfigAtStartup(path, settings, prompt,
                                                              [](std::string_view, Settings&, std::u16string&) { return false; });
    // The count is still 3 from the first call, so this one goes straight to the callback although
    // "right" is left in the script.
    EXPECT_EQ(exit.result, StartupUnlockResult::ExitRequested);
    EXPECT_EQ(prompt.prompts.size(), 3u) << "no dialog once three passwords were wrong";
}

TEST_F(PasswordOperationsTest, CancelKeepsTheCounterAndTheRightPasswordOpensAndIsCached) {
    ScriptedPrompt prompt;
    // One wrong answer and then Cancel: the count goes to 1 and cancelling adds nothing to it.
    prompt.answers = {u"wrong", std::nullopt};
    Settings settings;
    // Returns false, which would show up as ExitRequested. The result Cancelled therefore proves
    // that cancelling does not lead into the failure flow.
    const auto noFlow = [](std::string_view, Settings&, std::u16string&) { return false; };
    EXPECT_EQ(UnlockProtectedConfigAtStartup(path, settings, prompt, noFlow).result, StartupUnlockResult::Cancelled);
    EXPECT_EQ(WrongPasswordCount().load(), 1);

    prompt.answers = {u"right"};
    StartupUnlock unlock = UnlockProtectedConfigAtStartup(path, settings, prompt, noFlow);
    EXPECT_EQ(unlock.result, StartupUnlockResult::Opened);
    EXPECT_EQ(unlock.password, u"right");
    EXPECT_EQ(unlock.effectivePath, path);
    EXPECT_EQ(settings.general.password_cache_seconds, 30u);
    std::u16string cached;
    ASSERT_TRUE(PasswordCache::Instance().TryGet(cached));
    EXPECT_EQ(cached, u"right");

    // The cached password opens the next time without a dialog.
    const std::size_t asked = prompt.prompts.size();
    // The script is empty by now, so a dialog would end in Cancelled. Opened can come only from
    // the cached password.
    EXPECT_EQ(UnlockProtectedConfigAtStartup(path, settings, prompt, noFlow).result, StartupUnlockResult::Opened);
    EXPECT_EQ(prompt.prompts.size(), asked);
}

// The file decrypts with the right password, but its content is not valid TOML. The load reports
// this as WrongPassword, and start-up counts it like a mistyped one.
TEST_F(PasswordOperationsTest, AnUnparsableTextCountsAsAWrongPassword) {
    ASSERT_EQ(WriteProtectedFile(path, "this is = = not toml", u"right", kTestIterations), ProtectedWriteResult::Written);
    Settings settings;
    settings.general.password_cache_seconds = 99;
    EXPECT_EQ(LoadProtectedConfig(path, u"right", settings).status, ProtectedConfigStatus::WrongPassword);
    // Unlike ParseConfigText, which replaces the record even when it fails, this load leaves the
    // caller's settings alone: 99 is neither the file's 30 nor a default.
    EXPECT_EQ(settings.general.password_cache_seconds, 99u);
    ScriptedPrompt prompt;
    prompt.answers = {u"right", std::nullopt};
    // The flow argument can stay empty, since one counted failure followed by Cancel does not
    // reach the limit of three.
    EXPECT_EQ(UnlockProtectedConfigAtStartup(path, settings, prompt, {}).result, StartupUnlockResult::Cancelled);
    EXPECT_EQ(WrongPasswordCount().load(), 1);
}

// Keeps three causes apart: a password that does not open the file, a file that is plain, and a
// file that is absent. Only the first should make a caller ask again.
TEST_F(PasswordOperationsTest, LoadResults) {
    Settings settings;
    EXPECT_EQ(LoadProtectedConfig(path, u"wrong", settings).status, ProtectedConfigStatus::WrongPassword);
    folder.Write("plain.toml", "[general]\n");
    EXPECT_EQ(LoadProtectedConfig(folder.Path("plain.toml"), u"right", settings).status, ProtectedConfigStatus::NotProtected);
    EXPECT_EQ(LoadProtectedConfig(folder.Path("absent.toml"), u"right", settings).status, ProtectedConfigStatus::Failed);
    EXPECT_TRUE(CanUnlockConfig(path, u"right"));
    EXPECT_FALSE(CanUnlockConfig(path, u"wrong"));
}

TEST_F(PasswordOperationsTest, LookupsOfAKnownPassword) {
    std::string plain;
    std::u16string used;
    // With an empty cache and no candidate there is nothing to try, which gives the same result as
    // a candidate that fails. An absent file is reported differently, because another password
    // would not help.
    EXPECT_EQ(DecryptFileWithKnownPassword(path, u"", plain, used), KnownPasswordResult::NoWorkingPassword);
    EXPECT_EQ(DecryptFileWithKnownPassword(path, u"wrong", plain, used), KnownPasswordResult::NoWorkingPassword);
    EXPECT_EQ(DecryptFileWithKnownPassword(folder.Path("absent"), u"x", plain, used), KnownPasswordResult::OtherFailure);

    std::u16string resolved;
    EXPECT_FALSE(ResolvePasswordForFile(path, u"wrong", resolved));
    EXPECT_TRUE(ResolvePasswordForFile(path, u"right", resolved));
    EXPECT_EQ(resolved, u"right");
    std::u16string cached;
    EXPECT_FALSE(PasswordCache::Instance().TryGet(cached)) << "a working candidate is not cached here";

    // Unlike ResolvePasswordForFile above, this lookup stores the password that worked, and TryGet
    // finds it afterwards.
    EXPECT_EQ(DecryptFileWithKnownPassword(path, u"right", plain, used), KnownPasswordResult::Decrypted);
    EXPECT_EQ(used, u"right");
    ASSERT_TRUE(PasswordCache::Instance().TryGet(cached));
    // The cached password is handed out untested.
    PasswordCache::Instance().Store(u"stale");
    // The cached entry comes before the candidate, so "stale" is returned although "right" would
    // open the file. PasswordOrCached has the opposite order: a given password wins and the cache
    // fills in for an empty one.
    EXPECT_TRUE(ResolvePasswordForFile(path, u"right", resolved));
    EXPECT_EQ(resolved, u"stale");
    EXPECT_EQ(PasswordOrCached(u""), u"stale");
    EXPECT_EQ(PasswordOrCached(u"given"), u"given");

    // Preset to true to show that an empty password resets it. Nothing was tried, so the check
    // fails without calling the password wrong.
    bool wrong = true;
    PasswordCache::Instance().Clear();
    EXPECT_FALSE(CheckConfigPassword(path, u"", wrong));
    EXPECT_FALSE(wrong);
    EXPECT_FALSE(CheckConfigPassword(path, u"nope", wrong));
    EXPECT_TRUE(wrong);
    EXPECT_TRUE(CheckConfigPassword(path, u"right", wrong));
    EXPECT_FALSE(wrong);
}

// Four wrong answers and then the right one make five dialogs. The limit of three belongs to
// start-up and does not apply here.
TEST_F(PasswordOperationsTest, PromptKeepsAskingUntilRightOrCancel) {
    ScriptedPrompt prompt;
    prompt.answers = {u"a", u"b", u"c", u"d", u"right"};
    std::u16string password;
    EXPECT_TRUE(PromptForFilePassword(path, base::StringId::EnterPasswordConsolePrompt, prompt, password));
    EXPECT_EQ(password, u"right");
    EXPECT_EQ(prompt.prompts.size(), 5u);
    EXPECT_EQ(WrongPasswordCount().load(), 0) << "only start-up and the console count";
}

TEST_F(PasswordOperationsTest, ConfigTextReader) {
    std::string text;
    bool wasProtected = false;
    // Without a password the reader still finds out that the file is protected, so the caller
    // knows that it has to ask for one.
    EXPECT_EQ(ReadConfigTextMaybeProtected(path, nullptr, text, wasProtected), ConfigTextReadResult::NoPassword);
    EXPECT_TRUE(wasProtected);
    const std::u16string wrong = u"wrong", right = u"right";
    EXPECT_EQ(ReadConfigTextMaybeProtected(path, &wrong, text, wasProtected), ConfigTextReadResult::WrongPassword);
    EXPECT_EQ(ReadConfigTextMaybeProtected(path, &right, text, wasProtected), ConfigTextReadResult::Read);
    EXPECT_EQ(text, "[general]\npassword_cache_seconds = 30\n");
    EXPECT_EQ(ReadConfigTextMaybeProtected(folder.Path("absent"), &right, text, wasProtected), ConfigTextReadResult::Missing);
    // The size limit holds for plain files too: this one is 10 bytes over it and is refused
    // whether or not a password is given.
    folder.Write("big.toml", std::string(kMaxProtectedTextSize + 10, '#'));
    EXPECT_EQ(ReadConfigTextMaybeProtected(folder.Path("big.toml"), nullptr, text, wasProtected), ConfigTextReadResult::TooLarge);
}

}  // namespace
}  // namespace vn::config
