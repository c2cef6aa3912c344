/*
 * Adds a delta to a stored number for both stores, as integers when both operands are integers and
 * as doubles otherwise.
 */
#include "Builtins/Storage/StoredNumber.h"

#include <cmath>

namespace vn::scripting {
namespace {

bool IsNumber(const Value& value) { return value.IsInteger() || value.IsReal(); }

double AsDouble(const Value& value) { return value.IsReal() ? value.AsReal() : static_cast<double>(value.AsInteger()); }

}  // namespace

StoredNumberOutcome AddToStoredNumber(const Value& stored, const Value& delta, Value& sum) {
    if (!IsNumber(stored) || !IsNumber(delta)) return StoredNumberOutcome::NotANumber;
    if (stored.IsInteger() && delta.IsInteger()) {
        std::int64_t total = 0;
        // Detects overflow without signed-overflow undefined behaviour: 9223372036854775807 plus 1
        // gives OutOfRange.
        if (__builtin_add_overflow(stored.AsInteger(), delta.AsInteger(), &total)) return StoredNumberOutcome::OutOfRange;
        sum = Value::Integer(total);
        return StoredNumberOutcome::Done;
    }
    const double total = AsDouble(stored) + AsDouble(delta);
    // Catches infinity and NaN alike: 1e308 plus 1e308 is refused.
    if (!std::isfinite(total)) return StoredNumberOutcome::OutOfRange;
    sum = Value::Real(total);
    return StoredNumberOutcome::Done;
}

}  // namespace vn::scripting
