#pragma once
// The one datum of the script language: stack slots, locals, constants, builtin arguments and
// results are all Values. Plain data with value semantics; safe to use from any thread as long as
// each Value has one owner.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vn::scripting {

// Type codes of script values, shared by Value, the builtin table, the argument checks and the
// builtin documentation. The numbers are fixed: they are the variant's alternative positions and
// appear in parameter lists. Any (5) occurs only in parameter lists; no Value has it.
enum class TypeCode : std::uint8_t { Bool = 0, Integer = 1, Real = 2, Text = 3, Window = 4, Any = 5 };

// A window handle carried by value: never opened, closed or validated by a Value. Pointer-sized so
// a Windows HWND round-trips through reinterpret_cast; an enum keeps it apart from integers and
// from bool in overload resolution.
enum class WindowHandle : std::uintptr_t { Null = 0 };

class Value {
public:
    Value() noexcept : data_(std::int64_t{0}) {}  // Integer 0, like a default BuiltinResult's value

    static Value Bool(bool value) noexcept { return Value(Data(std::in_place_index<0>, value)); }
    static Value Integer(std::int64_t value) noexcept { return Value(Data(std::in_place_index<1>, value)); }
    static Value Real(double value) noexcept { return Value(Data(std::in_place_index<2>, value)); }
    static Value Text(std::u16string text) noexcept {
        return Value(Data(std::in_place_index<3>, std::move(text)));
    }
    static Value Text(std::u16string_view text) { return Text(std::u16string(text)); }
    static Value Text(const char16_t* text) { return Text(std::u16string(text)); }
    static Value Window(WindowHandle handle) noexcept { return Value(Data(std::in_place_index<4>, handle)); }

    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    // A moved-from Text stays a Text and is left empty (the standard leaves its content unspecified).
    Value(Value&& other) noexcept : data_(std::move(other.data_)) { other.ClearMovedText(); }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            data_ = std::move(other.data_);
            other.ClearMovedText();
        }
        return *this;
    }
    ~Value() = default;

    TypeCode Type() const noexcept { return static_cast<TypeCode>(data_.index()); }
    bool IsBool() const noexcept { return data_.index() == 0; }
    bool IsInteger() const noexcept { return data_.index() == 1; }
    bool IsReal() const noexcept { return data_.index() == 2; }
    bool IsText() const noexcept { return data_.index() == 3; }
    bool IsWindow() const noexcept { return data_.index() == 4; }

    // Each accessor requires the matching type (checked by std::get_if: a mismatch is a programming
    // error and gives a neutral value rather than undefined behaviour).
    bool AsBool() const noexcept { return Get<0>(false); }
    std::int64_t AsInteger() const noexcept { return Get<1>(std::int64_t{0}); }
    double AsReal() const noexcept { return Get<2>(0.0); }
    const std::u16string& AsText() const noexcept;
    WindowHandle AsWindow() const noexcept { return Get<4>(WindowHandle::Null); }

    // Structural identity (same type, equal payload; Reals by ==, so a NaN is not identical to
    // itself). This is not the script language's equality: that is ValuesEqual.
    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    using Data = std::variant<bool, std::int64_t, double, std::u16string, WindowHandle>;
    explicit Value(Data data) noexcept : data_(std::move(data)) {}

    template <std::size_t I, typename T>
    T Get(T fallback) const noexcept {
        const auto* p = std::get_if<I>(&data_);
        return p ? *p : fallback;
    }
    void ClearMovedText() noexcept {
        if (auto* text = std::get_if<3>(&data_)) text->clear();
    }

    Data data_;
};

// Truth in conditions and logical operators: false, 0, 0.0 and -0.0, the empty Text and the null
// Window are false; everything else (a NaN, the Text "0" or "false") is true.
bool IsTruthy(const Value& value) noexcept;

// The canonical text of a value. Reals take the C "%f" form (six decimals, no exponent) and Windows
// "0x" plus 16 upper-case hex digits; both are produced here rather than by the C runtime so the
// Windows and native builds print the same.
std::u16string ValueToText(const Value& value);

// The script language's == : same-type values compare their content (Reals by IEEE rules, Texts by
// exact code units), an Integer and a Real compare as doubles, every other pair is unequal.
bool ValuesEqual(const Value& a, const Value& b) noexcept;

}  // namespace vn::scripting
