// The MP3 worker over a fake MCI: the exact commands, the order of plays, cancelling, stopping, and the
// owner's bounded wait at exit.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "Builtins/Multimedia/FakeMciPlatform.h"
#include "Builtins/Multimedia/Mp3Worker.h"
#include "Builtins/Multimedia/SoundFiles.h"

namespace vn::scripting::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the MP3 worker through a fake MCI that records the command strings and can hold the
// worker inside one of them. PlayMp3 and StopMp3 go through an Mp3WorkerSlot, which starts its
// worker at the first accepted play; the worker sends the commands and the caller waits for the
// answer on a future. The tests with a stuck worker need a fixed order: Hold, post a play,
// WaitForCommands until the worker is known to be inside a command, act, then Release.
const std::u16string kOpenGood = u"open \"C:\\Music\\tone.mp3\" type MPEGVideo alias VNMp3Player";

TEST(Mp3Worker, APlaySendsCloseOpenAndPlayAndAFailedOpenLeavesTheWorkerForTheNext) {
    // Declared outside the block, so the commands sent while the slot is being destroyed can still
    // be read after it.
    FakeMciPlatform mci;
    {
        Mp3WorkerSlot slot(mci);
        EXPECT_FALSE(PlayMp3(slot, u"C:\\Music\\missing.mp3", {}));
        EXPECT_TRUE(PlayMp3(slot, u"C:\\Music\\tone.mp3", {}));
        EXPECT_EQ(mci.threadsStarted.load(), 1);
        // The failed open gets no play after it, so the first call leaves two commands and the
        // second three. Each play closes the alias first, since both opens use the same alias.
        EXPECT_EQ(mci.Commands(), (std::vector<std::u16string>{
                                      u"close VNMp3Player",
                                      u"open \"C:\\Music\\missing.mp3\" type MPEGVideo alias VNMp3Player",
                                      u"close VNMp3Player", kOpenGood, u"play VNMp3Player"}));
        EXPECT_TRUE(StopMp3(slot, {}));
        EXPECT_EQ(mci.Commands().back(), u"close VNMp3Player");
    }
    // The owner stopped the worker: it closed the alias once more and left COM.
    EXPECT_TRUE(mci.WaitForWorkersEnded());
    // Five commands from the two plays, one close from StopMp3 and one from the worker's end make
    // 7.
    EXPECT_EQ(mci.Commands().size(), 7u);
    EXPECT_EQ(mci.Commands().back(), u"close VNMp3Player");
}

TEST(Mp3Worker, AStopBeforeAnyPlayStartsNothing) {
    FakeMciPlatform mci;
    Mp3WorkerSlot slot(mci);
    EXPECT_TRUE(StopMp3(slot, {}));
    // IfStarted only looks: it gives null and creates no worker.
    EXPECT_EQ(slot.IfStarted(), nullptr);
    EXPECT_EQ(mci.eventsMade.load(), 0);
    EXPECT_EQ(mci.threadsStarted.load(), 0);
    EXPECT_TRUE(mci.Commands().empty());
}

TEST(Mp3Worker, PathsThatWouldChangeTheCommandAreRefusedWithoutAWord) {
    FakeMciPlatform mci;
    Mp3WorkerSlot slot(mci);
    // The length is given because a plain conversion would end at the NUL and leave C:\a.mp3, an
    // acceptable path. 8 characters, the NUL and 5 more make 14.
    const std::u16string withNul(u"C:\\a.mp3\0b.mp3", 14);
    // A quote in the path would close the quoted file name in the open command, and the rest would
    // be read as further parameters.
    for (const std::u16string& path : {std::u16string(u"C:\\a.mp3\" type waveaudio alias x"),
                                       std::u16string(u"C:\\a\nb.mp3"), withNul}) {
        EXPECT_FALSE(PlayMp3(slot, path, {}));
    }
    EXPECT_EQ(mci.threadsStarted.load(), 0);
    EXPECT_TRUE(mci.Commands().empty());
}

TEST(Mp3Worker, AWorkerThatCannotStartIsNotKeptAndTheNextUseTriesAgain) {
    for (const bool eventFails : {true, false}) {
        SCOPED_TRACE(eventFails ? "event" : "thread");
        FakeMciPlatform mci;
        // One step fails per pass, so each failure is seen to leave the slot empty by itself.
        mci.failEvent = eventFails;
        mci.failThread = !eventFails;
        Mp3WorkerSlot slot(mci);
        EXPECT_FALSE(PlayMp3(slot, u"C:\\Music\\tone.mp3", {}));
        EXPECT_EQ(slot.IfStarted(), nullptr);
        EXPECT_TRUE(StopMp3(slot, {}));
        mci.failEvent = false;
        mci.failThread = false;
        EXPECT_TRUE(PlayMp3(slot, u"C:\\Music\\tone.mp3", {}));
        EXPECT_NE(slot.IfStarted(), nullptr);
        // The failed attempt is not counted, so 1 is the worker of the second play.
        EXPECT_EQ(mci.threadsStarted.load(), 1);
    }
}

TEST(Mp3Worker, EightFirstPlaysAtOnceStartOneWorker) {
    FakeMciPlatform mci;
    Mp3WorkerSlot slot(mci);
    std::vector<std::future<bool>> plays;
    for (int i = 0; i < 8; ++i)
        plays.push_back(std::async(std::launch::async, [&] { return PlayMp3(slot, u"C:\\Music\\tone.mp3", {}); }));
    for (auto& play : plays) EXPECT_TRUE(play.get());
    EXPECT_EQ(mci.eventsMade.load(), 1);
    EXPECT_EQ(mci.threadsStarted.load(), 1);
    // Each play's close, open and play are all there: 8 × 3 = 24.
    EXPECT_EQ(mci.Commands().size(), 8u * 3u);
}

TEST(Mp3Worker, ARunStoppedWhileItWaitsAnswersAtOnceAndItsPlayIsNeverSent) {
    FakeMciPlatform mci;
    Mp3WorkerSlot slot(mci);
    ASSERT_TRUE(PlayMp3(slot, u"C:\\Music\\first.mp3", {}));
    mci.Hold();
    // The worker is held inside the first command of the next play; a third play waits behind it.
    auto second = std::async(std::launch::async, [&] { return PlayMp3(slot, u"C:\\Music\\second.mp3", {}); });
    // The first play left 3 commands, so the fourth is the close that opens the second play, and
    // the worker is now held in it.
    ASSERT_TRUE(mci.WaitForCommands(4));
    std::stop_source stop;
    auto third = std::async(std::launch::async, [&] { return PlayMp3(slot, u"C:\\Music\\third.mp3", stop.get_token()); });
    // Gives the third play time to queue its command and begin waiting before the stop is
    // requested.
    std::this_thread::sleep_for(50ms);
    const Clock::time_point asked = Clock::now();
    stop.request_stop();
    EXPECT_FALSE(third.get());
    EXPECT_LT(Clock::now() - asked, 100ms);
    // Released only after the third play has answered, so that answer cannot have come from the
    // worker.
    mci.Release();
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(StopMp3(slot, {}));  // queued after the cancelled play, so it has been handled by now
    for (const std::u16string& command : mci.Commands()) EXPECT_EQ(command.find(u"third"), std::u16string::npos);
}

TEST(Mp3Worker, ExitWithTheWorkerStuckReturnsWithinTheLimitAndQueuedPlaysAnswerFalse) {
    FakeMciPlatform mci;
    std::future<bool> queued;
    std::future<bool> stuck;
    // Optional, so that the test can destroy the slot at a chosen moment and time it.
    std::optional<Mp3WorkerSlot> slot;
    slot.emplace(mci);
    ASSERT_TRUE(PlayMp3(*slot, u"C:\\Music\\first.mp3", {}));
    mci.Hold();
    stuck = std::async(std::launch::async, [&] { return PlayMp3(*slot, u"C:\\Music\\stuck.mp3", {}); });
    ASSERT_TRUE(mci.WaitForCommands(4));
    // Posted directly instead of through PlayMp3: once Post returns true the command is in the
    // queue, with no sleep needed.
    Mp3Command command;
    command.path = u"C:\\Music\\queued.mp3";
    queued = command.outcome.get_future();
    ASSERT_TRUE(slot->IfStarted()->Post(std::move(command)));
    const Clock::time_point start = Clock::now();
    slot.reset();  // as at process exit
    const auto took = Clock::now() - start;
    // The lower bound shows that the owner does wait for the worker, the upper one that it gives
    // up while the command is still held.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 2600ms);
    mci.Release();
    // The detached worker finishes the command it was in, answers the queued one false, closes, ends.
    EXPECT_FALSE(queued.get());
    EXPECT_TRUE(stuck.get());
    EXPECT_TRUE(mci.WaitForWorkersEnded());
    EXPECT_EQ(mci.Commands().back(), u"close VNMp3Player");
    for (const std::u16string& command : mci.Commands()) EXPECT_EQ(command.find(u"queued"), std::u16string::npos);
}

TEST(Mp3Worker, APostToAStoppingWorkerIsRefusedAndAnsweredFalse) {
    FakeMciPlatform mci;
    std::unique_ptr<Mp3Worker> worker = Mp3Worker::Start(mci);
    ASSERT_TRUE(worker);
    // The other thread's reset clears the unique_ptr, so the later Post goes through this copy of
    // the pointer.
    Mp3Worker* raw = worker.get();
    // Destroying sets stop first; Post from another thread while the owner waits is refused.
    mci.Hold();
    Mp3Command first;
    first.path = u"C:\\Music\\first.mp3";
    auto firstOutcome = first.outcome.get_future();
    ASSERT_TRUE(raw->Post(std::move(first)));
    ASSERT_TRUE(mci.WaitForCommands(1));
    auto owner = std::async(std::launch::async, [&] { worker.reset(); });
    // Long enough for the owner to set stop, yet far below the exit wait of about two seconds,
    // during which the worker object still exists.
    std::this_thread::sleep_for(200ms);
    Mp3Command late;
    late.path = u"C:\\Music\\late.mp3";
    auto lateOutcome = late.outcome.get_future();
    EXPECT_FALSE(raw->Post(std::move(late)));
    EXPECT_FALSE(lateOutcome.get());
    mci.Release();
    owner.get();
    // Stopping does not cut short the play already begun: it runs to its end and answers true.
    EXPECT_TRUE(firstOutcome.get());
    EXPECT_TRUE(mci.WaitForWorkersEnded());
}

TEST(Mp3Worker, WaitingEndsAtTheLimit) {
    std::promise<bool> never;
    std::future<bool> future = never.get_future();
    // Starts true, so the check below proves that the wait writes false on a timeout.
    bool stopped = true;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(WaitForMp3Result(future, 120ms, {}, stopped));
    EXPECT_FALSE(stopped);
    EXPECT_GE(Clock::now() - start, 120ms);
    std::stop_source stop;
    stop.request_stop();
    // The stop is already requested, so the ten seconds are not waited out; stopped tells this
    // false from a timeout.
    EXPECT_FALSE(WaitForMp3Result(future, 10s, stop.get_token(), stopped));
    EXPECT_TRUE(stopped);
    never.set_value(true);
    // A result that is ready is taken even with a limit of zero, and the two waits that failed
    // have left the future usable.
    EXPECT_TRUE(WaitForMp3Result(future, 0ms, {}, stopped));
}

}  // namespace
}  // namespace vn::scripting::testing
