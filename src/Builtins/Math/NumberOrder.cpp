#include "Builtins/Math/NumberOrder.h"

#include <cmath>

namespace vn::scripting {

std::partial_ordering CompareIntegerToReal(std::int64_t integer, double real) noexcept {
    if (std::isnan(real)) return std::partial_ordering::unordered;
    // Outside [-2^63, 2^63) every Integer lies on one side; inside, the whole part of the double is
    // itself an Integer, so it converts without rounding or overflow.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (real >= kTwoTo63) return std::partial_ordering::less;
    if (real < -kTwoTo63) return std::partial_ordering::greater;
    const double whole = std::trunc(real);
    const auto wholeInteger = static_cast<std::int64_t>(whole);
    if (integer != wholeInteger) return integer <=> wholeInteger;
    // Equal whole parts: the fraction decides (real - whole is exact, and 0 for a whole double).
    return 0.0 <=> (real - whole);
}

std::partial_ordering CompareNumbers(const Value& a, const Value& b) noexcept {
    if (a.IsReal() && b.IsReal()) return a.AsReal() <=> b.AsReal();
    if (a.IsReal()) return 0 <=> CompareIntegerToReal(b.AsInteger(), a.AsReal());
    if (b.IsReal()) return CompareIntegerToReal(a.AsInteger(), b.AsReal());
    return a.AsInteger() <=> b.AsInteger();
}

}  // namespace vn::scripting
