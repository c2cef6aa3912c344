#pragma once
// The one datum of the script language: stack slots, locals, constants, builtin arguments and
// results are all Values. Plain data with value semantics; safe to use from any thread as long as
// each Value has one owner.
#include <bit>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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
    Value() noexcept : type_(kInteger), bits_(0) {}  // Integer 0, like a default BuiltinResult's value

    static Value Bool(bool value) noexcept { return Value(kBool, value ? 1u : 0u); }
    static Value Integer(std::int64_t value) noexcept { return Value(kInteger, static_cast<std::uint64_t>(value)); }
    static Value Real(double value) noexcept { return Value(kReal, std::bit_cast<std::uint64_t>(value)); }
    static Value Text(std::u16string text) noexcept {
        Value value;
        value.type_ = kText;
        new (&value.text_) std::u16string(std::move(text));
        return value;
    }
    static Value Text(std::u16string_view text) { return Text(std::u16string(text)); }
    static Value Text(const char16_t* text) { return Text(std::u16string(text)); }
    static Value Window(WindowHandle handle) noexcept {
        return Value(kWindow, static_cast<std::uint64_t>(static_cast<std::uintptr_t>(handle)));
    }

    // Scalars (everything but a Text) copy as one 64-bit word; only a Text owns storage.
    Value(const Value& other) : type_(other.type_) {
        if (other.type_ == kText)
            new (&text_) std::u16string(other.text_);
        else
            bits_ = other.bits_;
    }
    Value& operator=(const Value& other) {
        if (other.type_ != kText) {
            if (type_ == kText) text_.~basic_string();
            bits_ = other.bits_;
            type_ = other.type_;
        } else if (type_ == kText) {
            text_ = other.text_;
        } else {
            new (&text_) std::u16string(other.text_);  // type_ stays until the copy exists
            type_ = kText;
        }
        return *this;
    }
    // A moved-from Text stays a Text and is left empty (the standard leaves its content unspecified).
    Value(Value&& other) noexcept : type_(other.type_) {
        if (other.type_ == kText) {
            new (&text_) std::u16string(std::move(other.text_));
            other.text_.clear();
        } else {
            bits_ = other.bits_;
        }
    }
    Value& operator=(Value&& other) noexcept {
        if (other.type_ != kText) {
            if (type_ == kText) text_.~basic_string();
            bits_ = other.bits_;
            type_ = other.type_;
        } else if (this != &other) {
            if (type_ == kText) {
                text_ = std::move(other.text_);
            } else {
                new (&text_) std::u16string(std::move(other.text_));
                type_ = kText;
            }
            other.text_.clear();
        }
        return *this;
    }
    ~Value() {
        if (type_ == kText) text_.~basic_string();
    }

    TypeCode Type() const noexcept { return static_cast<TypeCode>(type_); }
    bool IsBool() const noexcept { return type_ == kBool; }
    bool IsInteger() const noexcept { return type_ == kInteger; }
    bool IsReal() const noexcept { return type_ == kReal; }
    bool IsText() const noexcept { return type_ == kText; }
    bool IsWindow() const noexcept { return type_ == kWindow; }

    // Each accessor requires the matching type (a mismatch is a programming error and gives a
    // neutral value rather than undefined behaviour).
    bool AsBool() const noexcept { return type_ == kBool && bits_ != 0; }
    std::int64_t AsInteger() const noexcept { return type_ == kInteger ? static_cast<std::int64_t>(bits_) : 0; }
    double AsReal() const noexcept { return type_ == kReal ? std::bit_cast<double>(bits_) : 0.0; }
    const std::u16string& AsText() const noexcept;
    WindowHandle AsWindow() const noexcept {
        return type_ == kWindow ? static_cast<WindowHandle>(static_cast<std::uintptr_t>(bits_)) : WindowHandle::Null;
    }
    // Replace the value in place with an Integer or a Bool: what Integer() or Bool() would make,
    // assigned, but without a temporary Value for the machine's inline paths to build and destroy.
    void SetInteger(std::int64_t value) noexcept { SetScalar(kInteger, static_cast<std::uint64_t>(value)); }
    void SetBool(bool value) noexcept { SetScalar(kBool, value ? 1u : 0u); }

    // For the machine's fast loop, which has checked that this Value holds no Text (nor scalar): the
    // same as the assignments, without their Text handling (which would put calls in that loop).
    void OverwriteScalar(const Value& scalar) noexcept {
        bits_ = scalar.bits_;
        type_ = scalar.type_;
    }
    void OverwriteWithInteger(std::int64_t value) noexcept {
        bits_ = static_cast<std::uint64_t>(value);
        type_ = kInteger;
    }
    void OverwriteWithBool(bool value) noexcept {
        bits_ = value ? 1u : 0u;
        type_ = kBool;
    }

    // Appends to a Text in place, its storage growing geometrically, so that a text built piece by
    // piece costs time linear in its length; text may lie in this Text's own storage. Anything but a
    // Text is left as it is.
    void AppendText(std::u16string_view text) {
        if (type_ == kText) text_.append(text);
    }

    // Structural identity (same type, equal payload; Reals by ==, so a NaN is not identical to
    // itself). This is not the script language's equality: that is ValuesEqual.
    friend bool operator==(const Value& a, const Value& b) noexcept {
        if (a.type_ != b.type_) return false;
        if (a.type_ == kText) return a.text_ == b.text_;
        if (a.type_ == kReal) return a.AsReal() == b.AsReal();
        return a.bits_ == b.bits_;
    }

private:
    // The type code as a full word: a byte-sized tag would be a character type to the optimiser, and
    // every store to it would then force the machine's loop to reload everything it holds.
    static constexpr std::uint32_t kBool = 0;
    static constexpr std::uint32_t kInteger = 1;
    static constexpr std::uint32_t kReal = 2;
    static constexpr std::uint32_t kText = 3;
    static constexpr std::uint32_t kWindow = 4;

    Value(std::uint32_t type, std::uint64_t bits) noexcept : type_(type), bits_(bits) {}
    void SetScalar(std::uint32_t type, std::uint64_t bits) noexcept {
        if (type_ == kText) text_.~basic_string();
        bits_ = bits;
        type_ = type;
    }

    std::uint32_t type_;
    union {
        std::uint64_t bits_;  // Bool as 0 or 1, Integer, Real and Window as their bit patterns
        std::u16string text_;
    };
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
