/*
 * Runs corrections and plain loops on real threads to check that typing can be stopped midway and
 * that waiting for it is bounded. TypingThreads hands each job a stop token and counts the running
 * ones; RequestStopAll only signals, while StopAndWait also waits up to a limit. SlowSink really
 * sleeps, which keeps a correction in flight long enough to be interrupted, and the tests poll its
 * records and the running count.
 */
#include <gtest/gtest.h>

#include "Input/TextOutput/TypingThreads.h"

#include <mutex>
#include <thread>
#include <vector>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputSink.h"
#include "Input/TextOutput/TextInjector.h"
#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

// A sink that really waits its pauses, as the desktop's does: a correction takes its time.
class SlowSink final : public IInputSink {
public:
    // The typing thread appends here while the test thread reads, so both sides take the lock and
    // readers get a copy.
    std::uint32_t Send(std::span<const InputRecord> records) override {
        std::lock_guard lock(mutex_);
        records_.insert(records_.end(), records.begin(), records.end());
        return static_cast<std::uint32_t>(records.size());
    }
    void Pause(std::chrono::milliseconds delay) override { std::this_thread::sleep_for(delay); }
    std::vector<InputRecord> Records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<InputRecord> records_;
};

std::size_t TypedUnits(const std::vector<InputRecord>& records) {
    std::size_t units = 0;
    for (const auto& r : records)
        if ((r.ki.dwFlags & kKeyEventUnicode) && !(r.ki.dwFlags & kKeyEventKeyUp)) ++units;
    return units;
}

TEST(TypingThreads, AStopRequestEndsACorrectionInFlightWithItsSwallowedKeyOnce) {
    // After the shared "t", 58 characters remain; at 20 ms each the typing takes over a second,
    // which leaves time to stop it midway.
    const auto list = AutocorrectList::Load("teh\tthe quick brown fox jumps over the lazy dog again and again\n").list;
    SlowSink sink;
    ScopedInputSink scope(sink);
    AutocorrectMatchEvent::Payload payload;
    payload.list = list;
    payload.entry = list->Lookup(u"teh", false)->entry;
    payload.boundaryCharacter = u' ';
    payload.wordLength = 3;
    std::copy_n(u"teh", 3, payload.word);
    TypingSettings settings;
    settings.delay = 20ms;
    SharedClipboardState clipboard;

    TypingThreads threads;
    // The job refers to the payload, settings and clipboard above, so they have to outlive it. The
    // wait for Running to reach 0 sees to that.
    ASSERT_TRUE(threads.Start([&](std::stop_token stop) { ApplyCorrection(payload, settings, stop, nullptr, clipboard); }));
    ASSERT_TRUE(testing::Eventually([&] { return TypedUnits(sink.Records()) >= 3; }));
    threads.RequestStopAll();  // returns at once: nothing here waits for the thread
    // Read after the request, so the thread can add no more than the character it was already
    // sending.
    const std::size_t typedAtStop = TypedUnits(sink.Records());
    ASSERT_TRUE(testing::Eventually([&] { return threads.Running() == 0; }, 5s));

    const auto records = sink.Records();
    EXPECT_LE(TypedUnits(records), typedAtStop + 1) << "at most the character in flight";
    int boundaries = 0;
    for (const auto& r : records)
        if (r.ki.wVk == 0x20 && !(r.ki.dwFlags & kKeyEventKeyUp)) ++boundaries;
    // Spaces inside the correction go out as Unicode units; only the swallowed boundary uses the
    // space key itself.
    EXPECT_EQ(boundaries, 1);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().ki.dwExtraInfo, kCompletionMarkerTag) << "stopped: not the applied marker";
}

TEST(TypingThreads, AThreadThatOutlivesTheWaitIsLeftToFinishAlone) {
    // Shared by value with the first job, which may still be reading it after this test has
    // returned.
    auto release = std::make_shared<std::atomic<bool>>(false);
    TypingThreads threads;
    ASSERT_TRUE(threads.Start([release](std::stop_token) {
        while (!release->load()) std::this_thread::sleep_for(1ms);
    }));
    ASSERT_TRUE(threads.Start([](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    }));
    EXPECT_EQ(threads.Running(), 2u);
    const auto started = std::chrono::steady_clock::now();
    // The second job obeys the stop; the first ignores it and outlasts the 50 ms. It is then no
    // longer counted, although it runs until the flag is set below.
    threads.StopAndWait(50ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the wait has a limit";
    EXPECT_EQ(threads.Running(), 0u);
    release->store(true);
}

}  // namespace
}  // namespace vn::input
