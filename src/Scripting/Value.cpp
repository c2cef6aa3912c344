#include "Scripting/Value.h"

#include <charconv>
#include <cstddef>

namespace vn::scripting {
namespace {

std::u16string Widen(const char* first, const char* last) {
    // Only ASCII reaches here (digits, signs, '.', "inf", "nan", hex letters).
    return std::u16string(first, last);
}

std::u16string IntegerText(std::int64_t value) {
    char buffer[24];  // 19 digits and a sign for the most negative value
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(buffer, result.ptr);
}

// The "%f" form: fixed notation, six decimals, exact rounding of the binary value (as glibc and the
// Universal CRT both do). std::to_chars gives the same digits, "inf", "-inf", "nan" and "-nan" on
// every C library, so the text does not depend on which printf the build links.
std::u16string RealText(double value) {
    // The longest fixed form is DBL_MAX: 309 integer digits, a sign, the point and six decimals.
    char buffer[328];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return Widen(buffer, result.ptr);
}

// The Windows C runtime's "%p" form, which glibc does not share: all 16 digits, upper case.
std::u16string WindowText(WindowHandle handle) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    auto bits = static_cast<std::uint64_t>(handle);
    std::u16string text(18, u'0');
    text[1] = u'x';
    for (std::size_t i = 17; i >= 2; --i) {
        text[i] = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return text;
}

}  // namespace

const std::u16string& Value::AsText() const noexcept {
    static const std::u16string kEmpty;
    return type_ == kText ? text_ : kEmpty;
}

bool IsTruthy(const Value& value) noexcept {
    switch (value.Type()) {
        case TypeCode::Bool: return value.AsBool();
        case TypeCode::Integer: return value.AsInteger() != 0;
        case TypeCode::Real: return value.AsReal() != 0.0;  // -0.0 == 0.0; a NaN is unequal to all
        case TypeCode::Text: return !value.AsText().empty();
        case TypeCode::Window: return value.AsWindow() != WindowHandle::Null;
        case TypeCode::Any: break;
    }
    return false;
}

std::u16string ValueToText(const Value& value) {
    switch (value.Type()) {
        case TypeCode::Bool: return value.AsBool() ? u"true" : u"false";
        case TypeCode::Integer: return IntegerText(value.AsInteger());
        case TypeCode::Real: return RealText(value.AsReal());
        case TypeCode::Text: return value.AsText();
        case TypeCode::Window: return WindowText(value.AsWindow());
        case TypeCode::Any: break;
    }
    return {};
}

bool ValuesEqual(const Value& a, const Value& b) noexcept {
    const TypeCode ta = a.Type();
    const TypeCode tb = b.Type();
    if (ta == tb) {
        switch (ta) {
            case TypeCode::Bool: return a.AsBool() == b.AsBool();
            case TypeCode::Integer: return a.AsInteger() == b.AsInteger();
            case TypeCode::Real: return a.AsReal() == b.AsReal();
            case TypeCode::Text: return a.AsText() == b.AsText();
            case TypeCode::Window: return a.AsWindow() == b.AsWindow();
            case TypeCode::Any: break;
        }
        return false;
    }
    // Beyond 2^53 the Integer rounds to the nearest double first, as the language defines.
    if (ta == TypeCode::Integer && tb == TypeCode::Real) return static_cast<double>(a.AsInteger()) == b.AsReal();
    if (ta == TypeCode::Real && tb == TypeCode::Integer) return a.AsReal() == static_cast<double>(b.AsInteger());
    return false;
}

}  // namespace vn::scripting
