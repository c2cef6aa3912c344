// The console's line queues: one post per turn to non-empty (again after a failed post), every thread's
// order kept, and a flush that inserts its batch at once agrees with line-by-line appends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Console/ConsoleLineQueue.h"

namespace vn::app {
namespace {

// Drives the queue that carries console lines from writing threads to the one that shows them.
// Push and RequestClear tell the caller whether it must post a flush, and TakeAll hands over the
// waiting lines and makes the next push ask again. The first tests walk through that handshake
// step by step, then four writers run it against one flusher. The later tests cover the text side,
// where ConsoleBatchText joins a batch and ConsoleTrimLength says how much to cut from the front.
TEST(ConsoleLineQueue, AsksForAPostOnlyWhenTurningNonEmpty) {
    ConsoleLineQueue queue;
    EXPECT_EQ(queue.Push(u"a"), ConsoleLineQueue::PushOutcome::PostNeeded);
    EXPECT_EQ(queue.Push(u"b"), ConsoleLineQueue::PushOutcome::Queued);
    queue.PostFailed();
    // The queue still holds a and b here, but their flush will not come. Unless this push asked
    // again, all three lines would wait for good.
    EXPECT_EQ(queue.Push(u"c"), ConsoleLineQueue::PushOutcome::PostNeeded);
    EXPECT_EQ(queue.TakeAll(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(queue.Push(u"d"), ConsoleLineQueue::PushOutcome::PostNeeded);
    queue.Clear();
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_EQ(queue.Push(u"e"), ConsoleLineQueue::PushOutcome::PostNeeded);
}

TEST(ConsoleLineQueue, AClearRequestTakesTheEarlierLinesAndKeepsTheLaterOnes) {
    ConsoleLineQueue queue;
    EXPECT_EQ(queue.Push(u"before"), ConsoleLineQueue::PushOutcome::PostNeeded);
    EXPECT_EQ(queue.RequestClear(), ConsoleLineQueue::PushOutcome::Queued);  // the pending flush carries it
    EXPECT_EQ(queue.Push(u"after"), ConsoleLineQueue::PushOutcome::Queued);
    bool clearFirst = false;
    // The clear drops what was queued before it and reaches the taker as a flag, so the text
    // already on screen can be emptied before the new line goes in.
    EXPECT_EQ(queue.TakeAll(&clearFirst), std::vector<std::u16string>{u"after"});
    EXPECT_TRUE(clearFirst);
    EXPECT_EQ(queue.Push(u"next"), ConsoleLineQueue::PushOutcome::PostNeeded);
    EXPECT_EQ(queue.TakeAll(&clearFirst), std::vector<std::u16string>{u"next"});
    // The variable was still true from the take before, so this also shows that TakeAll writes the
    // flag when no clear is waiting.
    EXPECT_FALSE(clearFirst);
    EXPECT_EQ(queue.RequestClear(), ConsoleLineQueue::PushOutcome::PostNeeded);  // alone, it asks for its own
    EXPECT_TRUE(queue.TakeAll(&clearFirst).empty());
    EXPECT_TRUE(clearFirst);
}

TEST(ConsoleLineQueue, FourThreadsMakeFewPostsAndKeepTheirOrder) {
    ConsoleLineQueue queue;
    std::atomic<int> posts{0};
    std::atomic<bool> writing{true};
    std::vector<std::u16string> seen;
    // The posts counter plays the message queue. Only this thread touches seen until it is joined,
    // so the vector needs no lock.
    std::thread flusher([&] {
        // The main thread's part: a flush per post that found lines waiting.
        while (writing.load() || posts.load() > 0) {
            if (posts.load() == 0) {
                std::this_thread::yield();
                continue;
            }
            posts.fetch_sub(1);
            for (auto& line : queue.TakeAll()) seen.push_back(std::move(line));
        }
    });
    int postCount = 0;
    std::atomic<int> postTotal{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 2500; ++i) {
                // A line is two units, the writer's letter and its running number, so the check
                // below can tell whose line it is and which should come next.
                std::u16string line(1, static_cast<char16_t>(u'A' + t));
                line += std::u16string(1, static_cast<char16_t>(i));
                if (queue.Push(std::move(line)) == ConsoleLineQueue::PushOutcome::PostNeeded) {
                    postTotal.fetch_add(1);
                    posts.fetch_add(1);
                }
            }
        });
    for (auto& w : writers) w.join();
    // The flag falls only after the writers are joined. By then their posts are counted, so the
    // flusher cannot leave with one outstanding.
    writing.store(false);
    flusher.join();
    for (auto& line : queue.TakeAll()) seen.push_back(std::move(line));
    postCount = postTotal.load();
    ASSERT_EQ(seen.size(), 10000u);
    // At least one push must have joined a flush already asked for; one post per line would defeat
    // the queue.
    EXPECT_LT(postCount, 10000);
    int next[4] = {0, 0, 0, 0};
    for (const auto& line : seen) {
        const int t = line[0] - u'A';
        // Each writer's numbers must run 0, 1, 2 without a break, so a lost, doubled or swapped
        // line fails here. The order between writers is left open.
        EXPECT_EQ(static_cast<int>(line[1]), next[t]);
        ++next[t];
    }
}

// The text box as line-by-line appends leave it: the line and CR LF at the end, then the oldest lines cut
// so the newest `limit` stay.
std::u16string AppendOneByOne(std::u16string text, const std::vector<std::u16string>& lines, std::uint32_t limit) {
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
        // A limit of 0 means no limit: the trim length is then 0 and nothing is erased.
        text.erase(0, ConsoleTrimLength(text, limit));
    }
    return text;
}

// Cuts twice: ConsoleBatchText leaves out lines of the batch beyond the limit, then the trim
// removes old text. With "old", the lines a to d and limit 3, the batch is b, c, d and the trim
// drops "old", as appending one by one does.
std::u16string FlushAtOnce(std::u16string text, const std::vector<std::u16string>& lines, std::uint32_t limit) {
    text += ConsoleBatchText(lines, limit);
    text.erase(0, ConsoleTrimLength(text, limit));
    return text;
}

TEST(ConsoleLineQueue, BatchFlushMatchesLineByLineAppends) {
    std::vector<std::u16string> many;
    // With 6000 lines and a limit of 5000 the batch alone is over the limit, so both the existing
    // x and the oldest 1000 lines must go.
    for (int i = 0; i < 6000; ++i) many.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    const struct {
        std::u16string existing;
        std::vector<std::u16string> lines;
        std::uint32_t limit;
    } cases[] = {
        {u"", {u"a", u"b", u"c", u"d"}, 0},
        {u"old\r\n", {u"a", u"b", u"c", u"d"}, 3},
        {u"old\r\nolder\r\n", {u"a"}, 3},
        {u"", {}, 3},
        {u"x\r\n", many, 5000},
        {u"", many, 0},
        {u"", {u"has\rlone cr", u""}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(FlushAtOnce(c.existing, c.lines, c.limit), AppendOneByOne(c.existing, c.lines, c.limit));
    }
}

TEST(ConsoleLineQueue, TrimLengthCountsLineEnds) {
    // Three lines with two to keep: the cut is the a with its CR and LF, 3 units.
    EXPECT_EQ(ConsoleTrimLength(u"a\r\nb\r\nc\r\n", 2), 3u);
    EXPECT_EQ(ConsoleTrimLength(u"a\r\nb\r\n", 2), 0u);
    EXPECT_EQ(ConsoleTrimLength(u"a\r\nb\r\n", 0), 0u);
    EXPECT_EQ(ConsoleBatchText({u"a", u"b", u"c"}, 2), u"b\r\nc\r\n");
}

}  // namespace
}  // namespace vn::app
