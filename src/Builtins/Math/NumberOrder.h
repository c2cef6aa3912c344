#pragma once
// The exact order of two script numbers, for MathMax, MathMin and MathClamp. Most Integers beyond 2^53
// have no double of their own, so comparing through doubles would call unequal numbers equal
// (9007199254740993 and 9007199254740992); here an Integer meets a Real without being rounded.
// Pure functions: safe on any thread.
#include <compare>
#include <cstdint>

#include "Scripting/Value.h"

namespace vn::scripting {

// Integer against double, exactly; unordered only when the double is NaN. Infinities order as usual.
std::partial_ordering CompareIntegerToReal(std::int64_t integer, double real) noexcept;

// Two numbers, each an Integer or a Real (any other value counts as Integer 0): two Integers as
// Integers, two Reals as doubles (-0.0 equals 0.0), a mixed pair through CompareIntegerToReal.
std::partial_ordering CompareNumbers(const Value& a, const Value& b) noexcept;

}  // namespace vn::scripting
