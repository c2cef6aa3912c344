#pragma once
// The script language's operators over every pair of value types, as the virtual machine applies
// them. No operator fails: a mismatched pair gives Integer 0, Integer division by 0 gives 0, Real
// division by 0 gives 0.0. Integer arithmetic wraps in two's complement.
//
// The Integer helpers are inline so the machine's fast path (both operands Integer) and the general
// path below share one definition. Pure functions: safe on any thread.
#include <cstddef>
#include <cstdint>

#include "Scripting/Program.h"
#include "Scripting/Value.h"

namespace vn::scripting {

namespace integer_ops {

// Unsigned arithmetic: wrapping without signed overflow.
constexpr std::int64_t Add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t Sub(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t Mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
constexpr std::int64_t Negate(std::int64_t a) noexcept {
    return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a));
}
// By 0 gives 0; by -1 is the wrapping negation (the most negative value stays itself); otherwise
// the quotient truncated toward zero.
constexpr std::int64_t Div(std::int64_t a, std::int64_t b) noexcept {
    if (b == 0) return 0;
    if (b == -1) return Negate(a);
    return a / b;
}
// A count that is 64 or more as unsigned (negative counts included) gives 0.
constexpr std::int64_t ShiftLeft(std::int64_t a, std::int64_t count) noexcept {
    const auto n = static_cast<std::uint64_t>(count);
    return n < 64 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << n) : 0;
}
// Sign-filling (C++20 defines >> of a negative value as arithmetic).
constexpr std::int64_t ShiftRight(std::int64_t a, std::int64_t count) noexcept {
    const auto n = static_cast<std::uint64_t>(count);
    return n < 64 ? a >> n : 0;
}

}  // namespace integer_ops

// The operations that give a Bool: the comparisons, And and Or.
constexpr bool IsConditionOperation(OpCode op) noexcept { return op >= OpCode::Equal && op <= OpCode::Or; }

// A condition operation on two Integers. Integers order as doubles, so beyond 2^53 with double
// precision; == and != compare them exactly.
template <OpCode op>
constexpr bool IntegerCondition(std::int64_t a, std::int64_t b) noexcept {
    static_assert(IsConditionOperation(op));
    if constexpr (op == OpCode::Equal) return a == b;
    else if constexpr (op == OpCode::NotEqual) return a != b;
    else if constexpr (op == OpCode::Less) return static_cast<double>(a) < static_cast<double>(b);
    else if constexpr (op == OpCode::LessEqual) return static_cast<double>(a) <= static_cast<double>(b);
    else if constexpr (op == OpCode::Greater) return static_cast<double>(a) > static_cast<double>(b);
    else if constexpr (op == OpCode::GreaterEqual) return static_cast<double>(a) >= static_cast<double>(b);
    else if constexpr (op == OpCode::And) return a != 0 && b != 0;
    else return a != 0 || b != 0;
}

// An Integer-valued operation (Add .. Div, BitAnd .. ShiftRight) on two Integers.
template <OpCode op>
constexpr std::int64_t IntegerArithmetic(std::int64_t a, std::int64_t b) noexcept {
    static_assert(!IsConditionOperation(op));
    if constexpr (op == OpCode::Add) return integer_ops::Add(a, b);
    else if constexpr (op == OpCode::Sub) return integer_ops::Sub(a, b);
    else if constexpr (op == OpCode::Mul) return integer_ops::Mul(a, b);
    else if constexpr (op == OpCode::Div) return integer_ops::Div(a, b);
    else if constexpr (op == OpCode::BitAnd) return a & b;
    else if constexpr (op == OpCode::BitOr) return a | b;
    else if constexpr (op == OpCode::BitXor) return a ^ b;
    else if constexpr (op == OpCode::ShiftLeft) return integer_ops::ShiftLeft(a, b);
    else {
        static_assert(op == OpCode::ShiftRight);
        return integer_ops::ShiftRight(a, b);
    }
}

// A two-operand operation (Add .. ShiftRight) on two Integers, as the machine works it inline, into
// destination (which may be an operand's own Value): the same value as EvaluateBinary gives.
template <OpCode op>
inline void SetIntegerResult(Value& destination, std::int64_t a, std::int64_t b) noexcept {
    if constexpr (IsConditionOperation(op))
        destination.SetBool(IntegerCondition<op>(a, b));
    else
        destination.SetInteger(IntegerArithmetic<op>(a, b));
}

// The longest Text that Add may join, in UTF-16 units (256 MB). A script that keeps doubling a text
// would otherwise exhaust memory and take the whole process down; the machine ends such a run
// instead. EvaluateBinary itself joins whatever it is given.
inline constexpr std::size_t kMaxJoinedTextLength = std::size_t{1} << 27;

// op is one of the two-operand codes (Add .. ShiftRight); left was pushed first. Any other code
// gives Integer 0.
Value EvaluateBinary(OpCode op, const Value& left, const Value& right);
// op is Not, Negate or BitNot; any other code gives Integer 0.
Value EvaluateUnary(OpCode op, const Value& operand);

// Less, LessEqual, Greater and GreaterEqual: ordinal for two Texts, three-way over doubles for two
// numbers (a NaN counts as "equal"), false for every other pair.
bool EvaluateOrdering(OpCode op, const Value& left, const Value& right) noexcept;

}  // namespace vn::scripting
