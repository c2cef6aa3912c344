/*
 * Checks how records reach the sink and how a text expansion is finished. SendInputBatch sends
 * records in one call or one by one with pauses, and the sink logs calls and pauses in order, so
 * grouping and timing can both be compared. PendingExpansionBoundary erases the typed text with
 * Backspaces, then sends the boundary key and a marker. Each of these parts may happen only once,
 * whichever caller or thread comes first. SleepUnlessStopped is the wait that a stop token can
 * end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/Injection/RecordingInputSink.h"
#include "Input/Injection/SleepUnlessStopped.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;
using Entry = RecordingInputSink::Entry;

std::vector<InputRecord> Keys(std::initializer_list<std::uint16_t> keys) {
    std::vector<InputRecord> records;
    for (auto key : keys) records.push_back(MakeKeyRecord(key, false));
    return records;
}

TEST(SendInputBatchTest, BatchesOrPacesRecords) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    const auto records = Keys({'A', 'B', 'C'});

    EXPECT_EQ(SendInputBatch(records), 3u);
    EXPECT_EQ(sink.Entries(), (std::vector<Entry>{records}));

    sink.Clear();
    EXPECT_EQ(SendInputBatch(records, 30ms), 3u);
    // Pauses lie only between records: three records give two pauses, with none after the last.
    EXPECT_EQ(sink.Entries(), (std::vector<Entry>{std::vector{records[0]}, 30ms, std::vector{records[1]}, 30ms,
                                                  std::vector{records[2]}}));

    sink.Clear();
    EXPECT_EQ(SendInputBatch({}), 0u);
    // An empty batch must not reach the sink at all.
    EXPECT_TRUE(sink.Entries().empty());

    sink.SetRefusedPerCall(1);
    // The return value counts accepted records. One refusal per call leaves 3 - 1 = 2 for the
    // whole batch, but with pacing each call holds one record, so 1 - 1 = 0 three times.
    EXPECT_EQ(SendInputBatch(records), 2u);
    EXPECT_EQ(SendInputBatch(records, 5ms), 0u);
}

std::vector<InputRecord> BackspacePair() { return {MakeKeyRecord(8, false), MakeKeyRecord(8, true)}; }

TEST(PendingExpansionBoundaryTest, ErasesWithPausesAroundEachPair) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    PendingExpansionBoundary boundary(BoundaryKind::Space, 0, 3);
    boundary.EraseTypedText(30ms);
    // There is a pause before the first pair and after each pair, so three characters give four
    // pauses.
    EXPECT_EQ(sink.Entries(), (std::vector<Entry>{30ms, BackspacePair(), 30ms, BackspacePair(), 30ms,
                                                  BackspacePair(), 30ms}));
    sink.Clear();
    boundary.EraseTypedText(0ms);  // one-shot
    EXPECT_TRUE(sink.Entries().empty());

    PendingExpansionBoundary quick(BoundaryKind::Space, 0, 2);
    quick.EraseTypedText(0ms);
    auto four = BackspacePair();
    four.insert(four.end(), four.begin(), four.end());
    // Without a delay all pairs go out in a single call.
    EXPECT_EQ(sink.Entries(), (std::vector<Entry>{four}));
}

TEST(PendingExpansionBoundaryTest, BoundaryInputsPerKind) {
    const struct { BoundaryKind kind; char16_t character; bool typeKey; std::vector<InputRecord> expected; } kRows[] = {
        {BoundaryKind::Space, 0, true, {MakeKeyRecord(0x20, false), MakeKeyRecord(0x20, true)}},
        {BoundaryKind::Tab, 0, true, {MakeKeyRecord(0x09, false), MakeKeyRecord(0x09, true)}},
        {BoundaryKind::Enter, 0, true, {MakeKeyRecord(0x0D, false), MakeKeyRecord(0x0D, true)}},
        {BoundaryKind::Backspace, 0, true, {MakeKeyRecord(0x08, false), MakeKeyRecord(0x08, true)}},
        {BoundaryKind::Character, u'\xE9', true, {MakeUnicodeRecord(u'\xE9', false), MakeUnicodeRecord(u'\xE9', true)}},
        {BoundaryKind::Space, 0, false, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        PendingExpansionBoundary boundary(row.kind, row.character, 0);
        // Turning this off drops the boundary key but not the marker, as the row with no expected
        // keys shows.
        boundary.typeBoundaryKey = row.typeKey;
        std::vector<InputRecord> records;
        boundary.AppendBoundaryInputs(records);
        auto expected = row.expected;
        // The marker has to come last, so that it arrives after the boundary key.
        expected.push_back(MakeMarkerRecord(kCompletionMarkerTag));
        EXPECT_EQ(records, expected);
    }
}

TEST(PendingExpansionBoundaryTest, CompleteSendsTheBoundaryOnce) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    PendingExpansionBoundary boundary(BoundaryKind::Character, u'\xE9', 1);
    boundary.Complete(0ms);
    boundary.Complete(0ms);
    std::vector<InputRecord> boundaryInputs = {MakeUnicodeRecord(u'\xE9', false), MakeUnicodeRecord(u'\xE9', true),
                                               MakeMarkerRecord(kCompletionMarkerTag)};
    // Complete erases first and sends the boundary in a second call. The repeated Complete adds
    // nothing.
    EXPECT_EQ(sink.Entries(), (std::vector<Entry>{BackspacePair(), boundaryInputs}));

    std::vector<InputRecord> batch;
    EXPECT_FALSE(boundary.AppendBoundaryInputsToFirstOutput(batch));  // already completed
    EXPECT_TRUE(batch.empty());
}

TEST(PendingExpansionBoundaryTest, FirstOutputTakesTheCompletionOnce) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    PendingExpansionBoundary boundary(BoundaryKind::Space, 0, 0);
    boundary.SetCaseForm(2);
    EXPECT_EQ(boundary.TakeCaseForm(), 2);
    // Taking the case form resets it to 0, so it applies to one output only.
    EXPECT_EQ(boundary.TakeCaseForm(), 0);
    std::vector<InputRecord> batch;
    EXPECT_TRUE(boundary.AppendBoundaryInputsToFirstOutput(batch));
    // Space pressed, Space released and the marker.
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_FALSE(boundary.AppendBoundaryInputsToFirstOutput(batch));
    // The first output already carried the boundary, so this must not send it again.
    boundary.Complete(0ms);
    EXPECT_TRUE(sink.Entries().empty());

    PendingExpansionBoundary notFirst(BoundaryKind::Space, 0, 0);
    notFirst.SetCompletesWithFirstOutput(false);
    batch.clear();
    EXPECT_FALSE(notFirst.AppendBoundaryInputsToFirstOutput(batch));
    // Refusing the first output must not mark the boundary as completed, or its key and marker
    // would be lost.
    EXPECT_FALSE(notFirst.Completed());
}

TEST(PendingExpansionBoundaryTest, RacedFromThreeThreadsSendsEachPartOnce) {
    // Repeated with new objects, because a single round may not hit a bad interleaving.
    for (int round = 0; round < 50; ++round) {
        RecordingInputSink sink;
        ScopedInputSink scope(sink);
        PendingExpansionBoundary boundary(BoundaryKind::Tab, 0, 2);
        std::atomic<int> ready{0};
        auto work = [&](bool complete) {
            // Each thread reports in and then spins until all three are here, so the calls start
            // as close together as possible.
            ++ready;
            while (ready.load() < 3) std::this_thread::yield();
            if (complete) boundary.Complete(0ms); else boundary.EraseTypedText(0ms);
        };
        std::thread a(work, true), b(work, false), c(work, true);
        a.join();
        b.join();
        c.join();
        // Read only after the joins, when no thread can still be sending.
        const auto records = sink.Records();
        int backspaces = 0, tabs = 0, markers = 0;
        for (const auto& record : records) {
            backspaces += record.ki.wVk == 8;
            tabs += record.ki.wVk == 9;
            markers += record.ki.wVk == kMarkerVirtualKey;
        }
        // Two typed characters make two press and release pairs, so 4. Tab gives one pair, so 2.
        // The totals must not depend on which thread wins.
        ASSERT_EQ(backspaces, 4);
        ASSERT_EQ(tabs, 2);
        ASSERT_EQ(markers, 1);
    }
}

TEST(SleepUnlessStoppedTest, StopsAtTheTokenAndSkipsZero) {
    std::stop_source source;
    // True means the wait was not cut short, and false that a stop ended it.
    EXPECT_TRUE(scripting::SleepUnlessStopped(0ms, source.get_token()));
    EXPECT_TRUE(scripting::SleepUnlessStopped(1ms, source.get_token()));
    source.request_stop();
    // A zero wait returns before looking at the token, so a caller cannot use it to test for a
    // stop.
    EXPECT_TRUE(scripting::SleepUnlessStopped(0ms, source.get_token()));  // checks nothing
    EXPECT_FALSE(scripting::SleepUnlessStopped(10000ms, source.get_token()));
}

}  // namespace
}  // namespace vn::input
