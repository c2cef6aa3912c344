/*
 * Converts script values to and from the variant the persistent store keeps, and compares two such
 * variants so that a write of the same value can be told from a change.
 */
#include "Builtins/Storage/PersistableValue.h"

#include <bit>
#include <cstdint>
#include <string>

namespace vn::scripting {

std::optional<PersistableValue> ToPersistableValue(const Value& value) {
    switch (value.Type()) {
        case TypeCode::Bool: return PersistableValue(value.AsBool());
        case TypeCode::Integer: return PersistableValue(value.AsInteger());
        case TypeCode::Real: return PersistableValue(value.AsReal());
        case TypeCode::Text: return PersistableValue(value.AsText());
        // The empty result is what Set turns into WindowNotPersistable.
        case TypeCode::Window:
        case TypeCode::Any: break;
    }
    return std::nullopt;
}

Value FromPersistableValue(const PersistableValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return Value::Bool(*flag);
    if (const std::int64_t* integer = std::get_if<std::int64_t>(&value)) return Value::Integer(*integer);
    if (const double* real = std::get_if<double>(&value)) return Value::Real(*real);
    return Value::Text(std::get<std::u16string>(value));
}

bool SamePersistableValue(const PersistableValue& a, const PersistableValue& b) {
    // Kinds are compared first, so Integer 1 and Real 1.0 differ, and std::get<double>(b) below
    // cannot throw.
    if (a.index() != b.index()) return false;
    if (const double* real = std::get_if<double>(&a))
        return std::bit_cast<std::uint64_t>(*real) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    return a == b;
}

}  // namespace vn::scripting
