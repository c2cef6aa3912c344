#include "Base/Numbers/MulDivRounded.h"

#include <climits>

namespace vn::base {

std::int32_t MulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t{a} * b;  // |a * b| < 2^62: no overflow
    const std::int64_t divisor = c;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    // Round halves away from zero: compare twice the remainder with the divisor, by magnitude.
    const std::uint64_t twiceRemainder = 2 * static_cast<std::uint64_t>(remainder < 0 ? -remainder : remainder);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(divisor < 0 ? -divisor : divisor);
    if (twiceRemainder >= magnitude) quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    if (quotient > INT_MAX || quotient < INT_MIN) return -1;
    return static_cast<std::int32_t>(quotient);
}

}  // namespace vn::base
