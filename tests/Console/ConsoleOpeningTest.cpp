// The console's opening: two requests make one load, the loaded codes with a scripted password dialog and
// the wrong-password count, a result that never arrived, the waiter that a stop ends, the loader's
// hand-over, and the body a typed script runs as.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "Console/ConsoleActionBody.h"
#include "Console/ConsoleOpening.h"
#include "Console/ConsoleStateLoader.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// Plays the window side of the console's opening, so that ConsoleOpening can be driven step by
// step on one thread. Open asks the host for a load, and the test then delivers the result itself
// by calling OnStateLoaded with a record of its choice. Depending on the code, the opening shows
// the window, asks for a password and loads again, or completes its waiters with false. The host
// logs the calls and answers from its public fields, which a test sets beforehand. The last tests
// cover the waiter, the loader's hand-over and the script body without the host.
class ScriptedHost final : public IConsoleOpenHost {
public:
    bool WindowExists() const override { return window; }
    void BringToFront() override { ++fronts; }
    // Logs the call before answering, so loads also counts a start that fails. No load runs here;
    // the record comes from the test.
    bool BeginLoadState(std::u16string password, bool skipConfigCheck) override {
        loads.push_back({std::move(password), skipConfigCheck});
        return loaderStarts;
    }
    // A successful show makes WindowExists true from then on, which the next Open sees.
    bool ShowWithState(ConsoleStateRecord&) override {
        window = showSucceeds;
        return showSucceeds;
    }
    // Answers are used up in order, and an empty queue acts as a cancelled dialog. The question is
    // logged first, so a cancelled one counts too.
    std::optional<std::u16string> AskPassword(bool retry, base::StringId prompt) override {
        asked.push_back({retry, prompt});
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    LoadFailureChoice RunConfigLoadFailure() override {
        ++failureFlows;
        return failureChoice;
    }

    // The defaults describe the smooth case: no window yet, a loader that starts and a window that
    // shows. Tests change only what they want to fail.
    bool window = false;
    bool loaderStarts = true;
    bool showSucceeds = true;
    int fronts = 0;
    int failureFlows = 0;
    LoadFailureChoice failureChoice = LoadFailureChoice::Continue;
    std::vector<std::pair<std::u16string, bool>> loads;
    std::vector<std::pair<bool, base::StringId>> asked;
    std::deque<std::optional<std::u16string>> answers;
};

std::shared_ptr<ConsoleOpenWaiter> Waiter() { return std::make_shared<ConsoleOpenWaiter>(); }

// The flag wrong says that the load was tried with a password that did not fit, as opposed to
// having had none to try.
ConsoleStateRecord Record(ConsoleLoadCode code, bool wrong = false) {
    ConsoleStateRecord record;
    record.code = code;
    record.wrongPassword = wrong;
    return record;
}

TEST(ConsoleOpening, TwoOpensMakeOneLoadAndBothWaitersOpen) {
    ScriptedHost host;
    std::atomic<int> wrong{0};
    ConsoleOpening opening(host, wrong);
    auto first = Waiter();
    auto second = Waiter();
    opening.Open(2, first);
    opening.Open(0, second);
    ASSERT_EQ(host.loads.size(), 1u);
    // The tab asked for first is not displaced by the second open's 0, which the next take
    // returns.
    EXPECT_EQ(opening.TakeRequestedTab(), 2);
    EXPECT_EQ(opening.TakeRequestedTab(), 0);
    auto record = Record(ConsoleLoadCode::Restore);
    opening.OnStateLoaded(record);
    // The single load completes both waiters, the one that started it and the one that joined.
    EXPECT_TRUE(first->done && first->opened);
    EXPECT_TRUE(second->done && second->opened);
    EXPECT_FALSE(opening.InProgress());
    // Open while the window exists: to the front, completed at once.
    auto third = Waiter();
    opening.Open(1, third);
    EXPECT_EQ(host.fronts, 1);
    EXPECT_TRUE(third->opened);
    EXPECT_EQ(host.loads.size(), 1u);
}

TEST(ConsoleOpening, ConfigLockedAsksUntilTheThirdWrongPassword) {
    ScriptedHost host;
    std::atomic<int> wrong{1};  // one wrong password at start-up
    ConsoleOpening opening(host, wrong);
    auto waiter = Waiter();
    host.answers = {u"first", u"second"};
    opening.Open(0, waiter);
    auto locked = Record(ConsoleLoadCode::ConfigLocked, false);
    opening.OnStateLoaded(locked);  // no candidate yet: asks without the retry line
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], std::make_pair(false, base::StringId::EnterPasswordConfigPrompt));
    // The answer goes into a new load with the configuration check still on, so a wrong password
    // comes back as another locked record.
    EXPECT_EQ(host.loads.back(), std::make_pair(std::u16string(u"first"), false));
    auto wrongOnce = Record(ConsoleLoadCode::ConfigLocked, true);
    opening.OnStateLoaded(wrongOnce);  // count 2: asks again, with the retry line
    EXPECT_EQ(host.asked.back(), std::make_pair(true, base::StringId::EnterPasswordConfigPrompt));
    auto wrongTwice = Record(ConsoleLoadCode::ConfigLocked, true);
    opening.OnStateLoaded(wrongTwice);  // count 3: the load-failure flow, then a load without the check
    // The third wrong password brings no third question. The scripted choice is Continue, so the
    // next load has an empty password and skips the check.
    EXPECT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.failureFlows, 1);
    EXPECT_EQ(host.loads.back(), std::make_pair(std::u16string(), true));
    // The count lives in the caller's atomic and includes the one wrong password from start-up: 1
    // + 2 = 3.
    EXPECT_EQ(wrong.load(), 3);
    // The waiter stays pending through the repeated loads, and only the restored state below
    // completes it.
    EXPECT_FALSE(waiter->done);
    auto restored = Record(ConsoleLoadCode::Restore);
    opening.OnStateLoaded(restored);
    EXPECT_TRUE(waiter->opened);
}

TEST(ConsoleOpening, CancelsExitsAndGiveUpsCompleteWithFalse) {
    // No answers are scripted, so the two locked rows that start at 0 end as a cancelled dialog.
    // The row with Exit starts at 3 wrong passwords, the count that led to the load-failure flow
    // in the test above. GiveUp comes from the loader itself.
    const struct {
        ConsoleLoadCode code;
        int wrongBefore;
        IConsoleOpenHost::LoadFailureChoice choice;
        base::StringId prompt;
    } cases[] = {
        {ConsoleLoadCode::ConfigLocked, 0, IConsoleOpenHost::LoadFailureChoice::Continue, base::StringId::EnterPasswordConfigPrompt},
        {ConsoleLoadCode::ConsoleLocked, 0, IConsoleOpenHost::LoadFailureChoice::Continue, base::StringId::EnterPasswordConsolePrompt},
        {ConsoleLoadCode::ConfigLocked, 3, IConsoleOpenHost::LoadFailureChoice::Exit, base::StringId::EnterPasswordConfigPrompt},
        {ConsoleLoadCode::GiveUp, 0, IConsoleOpenHost::LoadFailureChoice::Continue, base::StringId::EnterPasswordConfigPrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        ScriptedHost host;
        host.failureChoice = c.choice;
        std::atomic<int> wrong{c.wrongBefore};
        ConsoleOpening opening(host, wrong);
        auto waiter = Waiter();
        opening.Open(0, waiter);
        auto record = Record(c.code);
        opening.OnStateLoaded(record);
        EXPECT_TRUE(waiter->done);
        EXPECT_FALSE(waiter->opened);
        EXPECT_FALSE(opening.InProgress());
        // Only the load begun by Open is there; none of these endings may start another.
        EXPECT_EQ(host.loads.size(), 1u);
        if (c.code == ConsoleLoadCode::ConsoleLocked) {
            EXPECT_EQ(host.asked.at(0).second, c.prompt);
        }
    }
}

TEST(ConsoleOpening, ConsoleLockedRetriesWithTheEnteredPassword) {
    ScriptedHost host;
    std::atomic<int> wrong{0};
    ConsoleOpening opening(host, wrong);
    host.answers = {u"pw"};
    // An open without a waiter is allowed; the steps are the same, with nobody to tell.
    opening.Open(0, nullptr);
    auto record = Record(ConsoleLoadCode::ConsoleLocked, true);
    opening.OnStateLoaded(record);
    EXPECT_EQ(host.asked.at(0), std::make_pair(true, base::StringId::EnterPasswordConsolePrompt));
    // Unlike the configuration password, the console's own is sent with the configuration check
    // skipped.
    EXPECT_EQ(host.loads.back(), std::make_pair(std::u16string(u"pw"), true));
    // A wrong console password does not add to the count that leads to the load-failure flow.
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ConsoleOpening, FailedStartsAndShowsCompleteWithFalse) {
    ScriptedHost host;
    host.loaderStarts = false;
    std::atomic<int> wrong{0};
    ConsoleOpening opening(host, wrong);
    auto waiter = Waiter();
    opening.Open(0, waiter);
    // When the loader does not start, no record will ever arrive, so the waiter has to be
    // completed within Open itself.
    EXPECT_TRUE(waiter->done);
    EXPECT_FALSE(waiter->opened);
    EXPECT_FALSE(opening.InProgress());

    // The same object must be usable again after a failed start. This time the load succeeds and
    // the window fails to show.
    host.loaderStarts = true;
    host.showSucceeds = false;
    auto second = Waiter();
    opening.Open(0, second);
    auto record = Record(ConsoleLoadCode::Restore);
    opening.OnStateLoaded(record);
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(second->opened);
}

TEST(ConsoleOpening, LostHandOverEndsTheOpeningAtTheNextOpen) {
    ScriptedHost host;
    std::atomic<int> wrong{0};
    ConsoleOpening opening(host, wrong);
    auto stranded = Waiter();
    opening.Open(0, stranded);
    auto joined = Waiter();
    opening.Open(0, joined);  // still under way: joins
    EXPECT_EQ(host.loads.size(), 1u);
    // Reports that the record could not be delivered. Without this the opening would count as
    // under way for good, and later opens would join a load whose result never comes.
    opening.HandOverLost();
    auto fresh = Waiter();
    opening.Open(0, fresh);
    EXPECT_TRUE(stranded->done);
    EXPECT_FALSE(stranded->opened);
    EXPECT_TRUE(joined->done);
    EXPECT_EQ(host.loads.size(), 2u);
    // The new request must not be swept away with the old waiters; it belongs to the second load
    // and waits for its record.
    EXPECT_FALSE(fresh->done);
    auto record = Record(ConsoleLoadCode::Restore);
    opening.OnStateLoaded(record);
    EXPECT_TRUE(fresh->opened);
}

TEST(ConsoleOpenWaiter, StopEndsTheWaitPromptlyAndCompletionWakesIt) {
    auto waiter = Waiter();
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    // The wait gets a stop condition and a 10 ms step to look at it. Nobody completes this waiter,
    // so the stop set after about 50 ms is the only way out, and it yields false.
    EXPECT_FALSE(waiter->Wait([&] { return stop.load(); }, 10ms));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // a guard against hanging, not a timing

    auto completed = Waiter();
    std::thread completer([&] { completed->Complete(true); });
    // The completer may run before or after the wait begins. Both orders must return true, so the
    // waiter has to remember a completion that came early.
    EXPECT_TRUE(completed->Wait(nullptr));
    completer.join();
}

TEST(ConsoleStateLoader, HandOverRetriesWhileAlive) {
    int tries = 0;
    // The record is passed by reference, so a failed try can leave it in place for the next. This
    // one succeeds at the third call.
    auto failing = [&](std::unique_ptr<ConsoleStateRecord>&) { return ++tries == 3; };
    EXPECT_TRUE(HandOverConsoleState(std::make_unique<ConsoleStateRecord>(), failing, [] { return true; }, 50, 0ms));
    EXPECT_EQ(tries, 3);
    tries = 0;
    // Counts its calls and reports failure each time, since the raised counter is not below 0. The
    // hand-over must give up after the 50 tries it was given.
    auto never = [&](std::unique_ptr<ConsoleStateRecord>&) { return ++tries < 0; };
    EXPECT_FALSE(HandOverConsoleState(std::make_unique<ConsoleStateRecord>(), never, [] { return true; }, 50, 0ms));
    EXPECT_EQ(tries, 50);
    tries = 0;
    EXPECT_FALSE(HandOverConsoleState(std::make_unique<ConsoleStateRecord>(), never, [] { return false; }, 50, 0ms));
    // The alive check comes before the first try, so a receiver already gone is not tried at all.
    EXPECT_EQ(tries, 0);
}

TEST(ConsoleStateLoader, MissingFileLoadsDefaults) {
    std::mutex passwordOperations;
    ConsoleLoadRequest request;
    request.configPath = u"vn-no-such-folder/config.toml";
    const auto record = LoadConsoleStateRecord(request, passwordOperations);
    // A missing file counts as a normal first start: the code is Restore with default state, not a
    // failure that would stop the opening.
    EXPECT_EQ(record->code, ConsoleLoadCode::Restore);
    EXPECT_TRUE(SameConsoleState(record->state, ConsoleState()));
    EXPECT_TRUE(record->openedPassword.empty());
    EXPECT_TRUE(SameConsoleState(ConsoleSettingsStore::Load(u"vn-no-such-folder/console.toml"), ConsoleState()));
}

TEST(MakeConsoleActionBody, TrimsAndEndsScriptStatements) {
    // Blank space goes from both ends. A script text then gets a semicolon unless it ends in one
    // or in a closing brace, while ahk text gets none. Text with nothing but blanks gives no body.
    // The last row also turns one UTF-16 unit into the two UTF-8 bytes C3 A9.
    const struct {
        std::u16string_view text;
        const char* engine;
        std::optional<std::string> body;
    } cases[] = {
        {u"UtilityPrint(\"done\")", "script", "UtilityPrint(\"done\");"},
        {u" \r\n\tx = 1;\r\n ", "script", "x = 1;"},
        {u"if (a) { b(); }\n\n", "script", "if (a) { b(); }"},
        {u" \t\r\n", "script", std::nullopt},
        {u"", "script", std::nullopt},
        {u" MsgBox hi \n", "ahk", "MsgBox hi"},
        {u"caf\u00e9", "script", "caf\xC3\xA9;"},
    };
    for (const auto& c : cases) {
        const auto body = MakeConsoleActionBody(c.text, c.engine);
        ASSERT_EQ(body.has_value(), c.body.has_value());
        // Rows without a body have been compared by now, and there is nothing to dereference.
        if (!body) continue;
        EXPECT_EQ(body->engine, c.engine);
        EXPECT_EQ(body->SelectedText(), *c.body);
    }
}

}  // namespace
}  // namespace vn::app
