/*
 * Checks a table that keeps objects alive while only a number travels in a window message. Put
 * stores a shared payload under a message id and returns a token. Take gives the payload back
 * once, and only if message, type and token all match. Discard drops a payload whose message could
 * not be posted, and TakeAll collects every payload of one message and type. The last test fills
 * the table from several threads at once.
 */
#include "App/Shell/PayloadTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vn::app {
namespace {

// A payload type different from the strings used beside it, so that type mismatches can be tested.
struct Record {
    int value = 0;
};

TEST(PayloadTable, TakesAPayloadOnlyWithItsMessageTypeAndLiveToken) {
    PayloadTable table(0x1234);
    const auto token = table.Put(0x8017, std::make_shared<std::string>("profile"));
    ASSERT_NE(token, PayloadTable::kNoToken);

    const struct {
        const char* name;
        std::uint32_t message;
        PayloadTable::Token token;
        bool asRecord;
    } kMisses[] = {
        {"another message", 0x8018, token, false},
        {"another type", 0x8017, token, true},
        {"forged token", 0x8017, 0xDEADBEEF, false},
        {"no token", 0x8017, PayloadTable::kNoToken, false},
        {"neighbouring token", 0x8017, token + 1, false},
    };
    for (const auto& row : kMisses) {
        SCOPED_TRACE(row.name);
        if (row.asRecord) {
            EXPECT_EQ(table.Take<Record>(row.message, row.token), nullptr);
        } else {
            EXPECT_EQ(table.Take<std::string>(row.message, row.token), nullptr);
        }
        EXPECT_EQ(table.Size(), 1u);  // a miss leaves the real payload for its message
    }

    const auto taken = table.Take<std::string>(0x8017, token);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, "profile");
    // The token was removed with its payload, so a repeated message finds nothing.
    EXPECT_EQ(table.Take<std::string>(0x8017, token), nullptr);  // a token is good once
    EXPECT_EQ(table.Size(), 0u);
}

TEST(PayloadTable, DiscardReleasesAPayloadThatCouldNotBePosted) {
    PayloadTable table;
    auto payload = std::make_shared<Record>();
    // The weak pointer sees when the payload dies. As the shared pointer is moved into the table,
    // the table is its only owner.
    const std::weak_ptr<Record> watch = payload;
    const auto token = table.Put(0x8012, std::move(payload));
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(table.Discard(token));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(table.Discard(token));
    EXPECT_EQ(table.Take<Record>(0x8012, token), nullptr);
}

TEST(PayloadTable, TakeAllEmptiesOneMessageAndTypeOnly) {
    PayloadTable table;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(table.Put(0x8012, std::make_shared<Record>(Record{i})), PayloadTable::kNoToken);
    // One payload shares only the type and the next only the message id, so each shows that
    // TakeAll checks both.
    const auto otherMessage = table.Put(0x8013, std::make_shared<Record>(Record{10}));
    const auto otherType = table.Put(0x8012, std::make_shared<std::string>("kept"));

    auto taken = table.TakeAll<Record>(0x8012);
    int sum = 0;
    for (const auto& record : taken) sum += record->value;
    EXPECT_EQ(taken.size(), 3u);
    // The sum shows that all three came back without relying on their order.
    EXPECT_EQ(sum, 0 + 1 + 2);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_TRUE(table.TakeAll<Record>(0x8012).empty());
    EXPECT_NE(table.Take<Record>(0x8013, otherMessage), nullptr);
    EXPECT_NE(table.Take<std::string>(0x8012, otherType), nullptr);
}

TEST(PayloadTable, RefusesEmptyPayloadsAndAFullTable) {
    PayloadTable table;
    // A null payload gets no token, so a null result from Take can only mean a miss.
    EXPECT_EQ(table.Put(0x8012, std::shared_ptr<Record>()), PayloadTable::kNoToken);
    for (std::size_t i = 0; i < PayloadTable::kCapacity; ++i)
        ASSERT_NE(table.Put(0x8012, std::make_shared<Record>()), PayloadTable::kNoToken);
    EXPECT_EQ(table.Put(0x8012, std::make_shared<Record>()), PayloadTable::kNoToken);
}

TEST(PayloadTable, TokensAreDistinctAndDependOnTheKey) {
    PayloadTable first(1);
    PayloadTable second(2);
    std::set<PayloadTable::Token> seen;
    // Nothing is taken out of the first table in this loop, so its capacity must be at least 1000.
    // A refused Put would return kNoToken again and fail the uniqueness check.
    for (int i = 0; i < 1000; ++i) {
        const auto token = first.Put(0x8018, std::make_shared<Record>());
        EXPECT_TRUE(seen.insert(token).second);
        EXPECT_EQ(second.Take<Record>(0x8018, token), nullptr);
    }
}

TEST(PayloadTable, PostersOnManyThreadsAndOneTaker) {
    PayloadTable table;
    // All 8 * 200 = 1600 payloads are stored before the first Take, so the capacity must be at
    // least 1600.
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    // Sized in advance, so each thread appends only to its own inner list and the lists need no
    // lock.
    std::vector<std::vector<PayloadTable::Token>> tokens(kThreads);
    {
        // Leaving this block joins the threads, so the token lists are complete before they are
        // read below.
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    tokens[t].push_back(table.Put(0x8003, std::make_shared<Record>(Record{t * kEach + i})));
            });
    }
    long long sum = 0;
    for (const auto& list : tokens)
        for (const auto token : list) sum += table.Take<Record>(0x8003, token)->value;
    const long long n = kThreads * kEach;
    // The values t * 200 + i cover 0 to 1599 once each, so the sum is 1600 * 1599 / 2 = 1279200. A
    // lost or doubled payload would change it.
    EXPECT_EQ(sum, n * (n - 1) / 2);
    EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
}  // namespace vn::app
