/*
 * Evaluates operators on values whose types are known only at run time. EvaluateBinary sorts the
 * operators into equality, ordering, logic and arithmetic; arithmetic then picks Integer, Real or
 * Text work by the operand pair. A pair that fits none falls through to a default Value, which is
 * Integer 0, so no path reports an error.
 */
#include "Scripting/Operators.h"

#include <string>

namespace vn::scripting {
namespace {

bool IsNumber(const Value& value) noexcept { return value.IsInteger() || value.IsReal(); }

// The value must be a number. Integers beyond 2^53 may be rounded.
double AsDouble(const Value& value) noexcept {
    return value.IsInteger() ? static_cast<double>(value.AsInteger()) : value.AsReal();
}

// Must agree with IntegerArithmetic in the header, which the machine uses inline for the same
// operators.
Value IntegerOperation(OpCode op, std::int64_t a, std::int64_t b) {
    switch (op) {
        case OpCode::Add: return Value::Integer(integer_ops::Add(a, b));
        case OpCode::Sub: return Value::Integer(integer_ops::Sub(a, b));
        case OpCode::Mul: return Value::Integer(integer_ops::Mul(a, b));
        case OpCode::Div: return Value::Integer(integer_ops::Div(a, b));
        case OpCode::BitAnd: return Value::Integer(a & b);
        case OpCode::BitOr: return Value::Integer(a | b);
        case OpCode::BitXor: return Value::Integer(a ^ b);
        case OpCode::ShiftLeft: return Value::Integer(integer_ops::ShiftLeft(a, b));
        case OpCode::ShiftRight: return Value::Integer(integer_ops::ShiftRight(a, b));
        default: return Value();
    }
}

// Either operand a Real, the other a Real or an Integer: only the four arithmetic operators apply.
Value RealOperation(OpCode op, double a, double b) {
    switch (op) {
        case OpCode::Add: return Value::Real(a + b);
        case OpCode::Sub: return Value::Real(a - b);
        case OpCode::Mul: return Value::Real(a * b);
        case OpCode::Div: return Value::Real(b == 0.0 ? 0.0 : a / b);  // -0.0 == 0.0; a NaN divisor gives NaN
        // Bitwise operators and shifts end here when an operand is Real: 2.0 | 1 gives Integer 0.
        default: return Value();
    }
}

}  // namespace

bool EvaluateOrdering(OpCode op, const Value& left, const Value& right) noexcept {
    int order;  // -1 less, 0 "equal" (NaN included), 1 greater
    if (left.IsText() && right.IsText()) {
        // char16_t is unsigned, so this is the ordinal order of the code units; a prefix is less.
        const int c = left.AsText().compare(right.AsText());
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if (IsNumber(left) && IsNumber(right)) {
        // Two Integers also go through double: 2^53 and 2^53 + 1 become the same number, so
        // LessEqual holds in both directions.
        const double a = AsDouble(left);
        const double b = AsDouble(right);
        // With a NaN both comparisons are false and order stays 0, so LessEqual and GreaterEqual
        // give true, Less and Greater false.
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        // All four operators are false for a mismatched pair, so a false Less does not imply
        // GreaterEqual.
        return false;
    }
    switch (op) {
        case OpCode::Less: return order < 0;
        case OpCode::LessEqual: return order <= 0;
        case OpCode::Greater: return order > 0;
        case OpCode::GreaterEqual: return order >= 0;
        default: return false;
    }
}

Value EvaluateBinary(OpCode op, const Value& left, const Value& right) {
    switch (op) {
        case OpCode::Equal: return Value::Bool(ValuesEqual(left, right));
        case OpCode::NotEqual: return Value::Bool(!ValuesEqual(left, right));
        case OpCode::Less:
        case OpCode::LessEqual:
        case OpCode::Greater:
        case OpCode::GreaterEqual: return Value::Bool(EvaluateOrdering(op, left, right));
        // Both operands are already computed values; the short circuit here saves only a truth
        // test.
        case OpCode::And: return Value::Bool(IsTruthy(left) && IsTruthy(right));
        case OpCode::Or: return Value::Bool(IsTruthy(left) || IsTruthy(right));
        case OpCode::Add:
        case OpCode::Sub:
        case OpCode::Mul:
        case OpCode::Div:
        case OpCode::BitAnd:
        case OpCode::BitOr:
        case OpCode::BitXor:
        case OpCode::ShiftLeft:
        case OpCode::ShiftRight:
            // Must come before the IsNumber test, which accepts Integers too: 7 / 2 has to give
            // Integer 3, not Real 3.5.
            if (left.IsInteger() && right.IsInteger()) return IntegerOperation(op, left.AsInteger(), right.AsInteger());
            if (IsNumber(left) && IsNumber(right)) return RealOperation(op, AsDouble(left), AsDouble(right));
            if (op == OpCode::Add && left.IsText() && right.IsText()) {
                std::u16string joined;
                // Reserving the full length first lets both appends fill a single allocation.
                joined.reserve(left.AsText().size() + right.AsText().size());
                joined.append(left.AsText()).append(right.AsText());
                return Value::Text(std::move(joined));
            }
            // Nothing is converted to make a pair fit: a Text plus an Integer ends here.
            return Value();
        default: return Value();
    }
}

Value EvaluateUnary(OpCode op, const Value& operand) {
    switch (op) {
        case OpCode::Not: return Value::Bool(!IsTruthy(operand));
        case OpCode::Negate:
            if (operand.IsInteger()) return Value::Integer(integer_ops::Negate(operand.AsInteger()));
            if (operand.IsReal()) return Value::Real(-operand.AsReal());
            return Value();
        // Defined for Integers only: 5 gives -6, while a Real gives Integer 0.
        case OpCode::BitNot: return operand.IsInteger() ? Value::Integer(~operand.AsInteger()) : Value();
        default: return Value();
    }
}

}  // namespace vn::scripting
