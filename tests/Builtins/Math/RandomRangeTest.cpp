// The range reduction over scripted outputs: which outputs are redrawn, and that the ends of the
// Integer range are reached without overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Builtins/Math/RandomRange.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;

TEST(RandomRange, RedrawsExactlyTheOutputsThatWouldBias) {
    const struct {
        const char* name;
        std::int64_t min;
        std::int64_t max;
        std::vector<std::uint64_t> outputs;
        std::int64_t expected;
        std::size_t drawn;
    } kRows[] = {
        // Count 3: the threshold is (2^64 - 3) mod 3 = 1, so output 0 (low half 0) is redrawn, and
        // 2^63 times 3 is 2^64 + 2^63: offset 1.
        {"count 3 redraws 0", 0, 2, {0, kTwoTo63}, 1, 2},
        {"count 3 from 10", 10, 12, {0, kTwoTo63}, 11, 2},
        {"count 3 keeps 1 (low half 3 is not below the count)", 0, 2, {1}, 0, 1},
        {"count 3 keeps the top output", 0, 2, {kAllOnes}, 2, 1},
        // Count 2 divides 2^64: the threshold is 0 and nothing is ever redrawn.
        {"count 2 keeps 0", 0, 1, {0}, 0, 1},
        {"count 2 from 2^63", 0, 1, {kTwoTo63}, 1, 1},
        {"count 1 keeps 0", 5, 5, {0}, 5, 1},
        {"count 1 keeps anything", 5, 5, {123456789}, 5, 1},
        // Count 2^63 + 1: threshold 2^63 - 1, nearly half of all outputs are redrawn.
        {"count 2^63 + 1 redraws 2", -1, kMax, {2, 1}, -1, 2},
        {"count 2^63 + 1 keeps the top output", -1, kMax, {kAllOnes}, kMax, 1},
        // Count 2^64 - 1: threshold 1.
        {"below the largest: 0 is redrawn", kMin, kMax - 1, {0, kAllOnes}, kMax - 1, 2},
        {"above the smallest: the top output", kMin + 1, kMax, {kAllOnes}, kMax, 1},
        {"above the smallest: 1", kMin + 1, kMax, {1}, kMin + 1, 1},
        {"at the largest", kMax, kMax, {kAllOnes}, kMax, 1},
        {"at the smallest", kMin, kMin, {kAllOnes}, kMin, 1},
        // The whole range: the output read as signed, whatever it is.
        {"the whole range, 0", kMin, kMax, {0}, 0, 1},
        {"the whole range, 2^63", kMin, kMax, {kTwoTo63}, kMin, 1},
        {"the whole range, all ones", kMin, kMax, {kAllOnes}, -1, 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::size_t used = 0;
        // at() throws once the script runs out, which fails the test instead of looping.
        const auto draw = [&] { return row.outputs.at(used++); };
        EXPECT_EQ(RandomInRange(row.min, row.max, draw), row.expected);
        EXPECT_EQ(used, row.drawn);
    }
}

TEST(RandomRange, OffsetsOfACountTakeEqualShares) {
    // Walking the outputs in steps of 2^64 / 64 over count 8 gives every offset the same number.
    int shares[8] = {};
    for (std::uint64_t i = 0; i < 64; ++i) {
        const std::uint64_t output = i << 58 | 12345;
        ++shares[UniformOffset(8, [&] { return output; })];
    }
    for (int offset = 0; offset < 8; ++offset) EXPECT_EQ(shares[offset], 8) << offset;
}

}  // namespace
}  // namespace vn::scripting
