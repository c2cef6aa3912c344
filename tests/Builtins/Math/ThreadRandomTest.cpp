// The per-thread engine: seeded once per thread from the seed source, falling back to a mixed seed
// when the source fails, and continuing one sequence on a thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <thread>

#include "Builtins/Math/SecureSeed.h"
#include "Builtins/Math/ThreadRandom.h"
#include "Support/ManyThreadEnds.h"

namespace vn::scripting {
namespace {

std::optional<std::uint32_t> StandardSeed() { return 5489; }
std::optional<std::uint32_t> FailingSource() { return std::nullopt; }

// The first output of a thread's engine, on a thread of its own (a run's thread).
std::uint64_t FirstDrawOnANewThread() {
    std::uint64_t first = 0;
    std::thread thread([&] { first = NextThreadRandom(); });
    thread.join();
    return first;
}

TEST(ThreadRandom, EachThreadStartsItsOwnEngineFromTheSeed) {
    const ScopedRandomSeedSource seed(&StandardSeed);
    DiscardThreadRandomEngine();
    std::mt19937_64 reference(5489);
    const std::uint64_t first = reference();
    EXPECT_EQ(first, 14514284786278117030u);
    EXPECT_EQ(NextThreadRandom(), first);
    EXPECT_EQ(NextThreadRandom(), reference());  // this thread continues its sequence
    EXPECT_EQ(FirstDrawOnANewThread(), first);   // every other thread starts afresh
    EXPECT_EQ(FirstDrawOnANewThread(), first);
    DiscardThreadRandomEngine();
    EXPECT_EQ(NextThreadRandom(), first);
    DiscardThreadRandomEngine();
}

// Collisions between 32-bit seeds are possible but have odds of 2^-32 a pair.
TEST(ThreadRandom, WithoutTheSecureSourceSeedsStillDiffer) {
    const ScopedRandomSeedSource seed(&FailingSource);
    EXPECT_NE(FallbackRandomSeed(), FallbackRandomSeed());
    EXPECT_NE(FirstDrawOnANewThread(), FirstDrawOnANewThread());
    DiscardThreadRandomEngine();
}

TEST(ThreadRandom, RunsOneAfterTheOtherDrawIndependentSequences) {
    EXPECT_NE(FirstDrawOnANewThread(), FirstDrawOnANewThread());
}

TEST(SecureRandomSeed, AnswersWithChangingValues) {
    std::optional<std::uint32_t> seeds[3];
    for (auto& seed : seeds) seed = SecureRandomSeed();
    for (const auto& seed : seeds) ASSERT_TRUE(seed.has_value());
    EXPECT_FALSE(*seeds[0] == *seeds[1] && *seeds[1] == *seeds[2]);
}

// Threads that drew end without touching their engine again: under the Windows toolchain a thread's
// storage is gone before its objects' destructors run.
TEST(ThreadRandom, ThreadsThatDrewEndCleanly) {
    vn::testing::RunOnManyThreadsThatEnd([] { EXPECT_NE(NextThreadRandom() | NextThreadRandom(), 0u); });
}

}  // namespace
}  // namespace vn::scripting
