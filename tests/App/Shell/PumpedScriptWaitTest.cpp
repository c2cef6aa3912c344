/*
 * Runs WaitForPumpedScript against a fake host whose clock moves when the wait checks for
 * completion, so long time-outs pass without any sleeping. Clock, abort and completion all go by
 * the same elapsed time, and each question records when it was asked. The tests then compare the
 * outcome with the questions and the time used. The first flag of the call marks a load and the
 * second allows asking; a run that is given up ends as Adopted for a load and as Detached
 * otherwise.
 */
#include "App/Shell/PumpedScriptWait.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fake clock that each 50-ms check advances, a run that completes at a given time, and scripted answers.
class FakeHost final : public IPumpedScriptWaitHost {
public:
    // When this is unset the run does not complete, and the wait can end just by an answer, an
    // abort or its time-out.
    std::optional<std::chrono::milliseconds> completesAt;
    std::optional<std::chrono::milliseconds> abortAt;
    bool suppressed = false;
    std::vector<bool> answers;  // popped front per question; Yes when none left
    std::vector<std::chrono::milliseconds> questionsAt;
    int pumps = 0;

    void PumpMessages() override { ++pumps; }
    bool WaitForCompletion(std::chrono::milliseconds slice) override {
        if (completesAt && *completesAt <= elapsed_ + slice) {
            // The clock stops at the completion time, not at the end of the slice. With completion
            // at 120 ms the checks go 50, 100, 120, which makes three. The max keeps the clock
            // from running backwards when the completion time has already passed.
            elapsed_ = std::max(elapsed_, *completesAt);
            return true;
        }
        elapsed_ += slice;
        return false;
    }
    Clock::time_point Now() override { return Clock::time_point{} + elapsed_; }
    bool StartupAbortRequested() override { return abortAt && elapsed_ >= *abortAt; }
    bool DialogsSuppressed() override { return suppressed; }
    bool AskToKeepWaiting() override {
        questionsAt.push_back(elapsed_);
        if (questionsAt.size() > 100) return false;  // a loop that never ends fails the test instead
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::chrono::milliseconds Elapsed() const { return elapsed_; }

private:
    std::chrono::milliseconds elapsed_{0};
};

TEST(PumpedScriptWait, ARunThatEndsInTimeAsksNothing) {
    FakeHost host;
    host.completesAt = 120ms;
    EXPECT_EQ(WaitForPumpedScript(host, 1000ms, true, true), PumpedWaitOutcome::Completed);
    EXPECT_TRUE(host.questionsAt.empty());
    EXPECT_EQ(host.Elapsed(), 120ms);
    EXPECT_EQ(host.pumps, 3);  // messages are handled before every check
}

TEST(PumpedScriptWait, ATimeOutAsksAndYesWaitsAFullTimeOutAgain) {
    FakeHost host;
    host.answers = {true, false};
    EXPECT_EQ(WaitForPumpedScript(host, 1000ms, true, true), PumpedWaitOutcome::Adopted);
    // Yes at 1000 ms starts a new full time-out, so the second question comes at 2000 ms and not
    // at the next check.
    EXPECT_EQ(host.questionsAt, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms}));
}

TEST(PumpedScriptWait, NoGivesTheRunUpByKind) {
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load);
        FakeHost host;
        host.answers = {false};
        EXPECT_EQ(WaitForPumpedScript(host, 200ms, load, true),
                  load ? PumpedWaitOutcome::Adopted : PumpedWaitOutcome::Detached);
        EXPECT_EQ(host.questionsAt.size(), 1u);
    }
}

TEST(PumpedScriptWait, TimeOutZeroAsksAfterTheFirstCheck) {
    FakeHost host;
    host.answers = {false};
    EXPECT_EQ(WaitForPumpedScript(host, 0ms, true, true), PumpedWaitOutcome::Adopted);
    // Even a zero time-out gives the run one slice of 50 ms to finish before the user is asked.
    EXPECT_EQ(host.questionsAt, (std::vector<std::chrono::milliseconds>{50ms}));
}

TEST(PumpedScriptWait, WithoutAskingTheRunIsGivenUpAtTheTimeOut) {
    FakeHost host;
    EXPECT_EQ(WaitForPumpedScript(host, 300ms, false, false), PumpedWaitOutcome::Detached);
    EXPECT_TRUE(host.questionsAt.empty());
    EXPECT_EQ(host.Elapsed(), 300ms);
}

TEST(PumpedScriptWait, AnAbortEndsALoadWaitAtTheNextCheck) {
    FakeHost host;
    host.abortAt = 130ms;
    EXPECT_EQ(WaitForPumpedScript(host, 10000ms, true, true), PumpedWaitOutcome::Adopted);
    // The checks end at 50, 100 and 150 ms, so an abort at 130 ms is noticed at 150 ms. The bound
    // allows for one slice after the request.
    EXPECT_LE(host.Elapsed(), 130ms + kPumpedWaitSlice);
    EXPECT_TRUE(host.questionsAt.empty());

    FakeHost unload;  // an abort concerns start-up only
    // The abort is requested from the very start, yet the wait must go on until the run completes
    // at 400 ms.
    unload.abortAt = 0ms;
    unload.completesAt = 400ms;
    EXPECT_EQ(WaitForPumpedScript(unload, 10000ms, false, true), PumpedWaitOutcome::Completed);
}

TEST(PumpedScriptWait, SuppressedDialogsNeverLoop) {
    // The suppressed question would answer Yes for ever; it counts as No.
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load);
        FakeHost host;
        // No answers are scripted, so a question that did get asked would be answered Yes and the
        // wait would start over.
        host.suppressed = true;
        EXPECT_EQ(WaitForPumpedScript(host, 500ms, load, true),
                  load ? PumpedWaitOutcome::Adopted : PumpedWaitOutcome::Detached);
        EXPECT_TRUE(host.questionsAt.empty());
        EXPECT_EQ(host.Elapsed(), 500ms);
    }
}

}  // namespace
}  // namespace vn::app
