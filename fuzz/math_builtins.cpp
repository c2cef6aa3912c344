// Arbitrary bytes as Math builtin calls, checked against references that share no code with them:
//  - MathMax, MathMin and MathClamp on Integer and Real arguments, against an exact comparison that
//    writes each double as m * 2^e with an integer m and compares in 128-bit integers (a long double
//    has 64 mantissa bits, too few for every Integer against every double);
//  - the range reduction over scripted outputs stays inside [min, max], redraws exactly the outputs
//    whose low product half lies below 2^64 mod count, and takes its offset from the accepted one;
//  - MathRandom itself on the thread's engine stays inside its range, or refuses min above max.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Builtins/Math/RandomRange.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;
using Int128 = __int128;
using UInt128 = unsigned __int128;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "math_builtins: %s\n", what);
    std::abort();
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint64_t Word() {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = word << 8 | Byte();
        return word;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

int Sign(Int128 x) { return (x > 0) - (x < 0); }

// -1, 0 or 1: the integer against the finite double d, exactly.
int ReferenceIntegerToReal(std::int64_t integer, double d) {
    int exponent = 0;
    const double fraction = std::frexp(d, &exponent);  // d = fraction * 2^exponent, 0.5 <= |fraction| < 1
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));  // exact: 53 bits
    const int e = exponent - 53;                                                  // d = mantissa * 2^e
    if (mantissa == 0) return Sign(integer);
    if (e >= 0) {
        if (e > 72) return d > 0 ? -1 : 1;  // |d| >= 2^124, beyond every Integer
        return Sign(Int128{integer} - Int128{mantissa} * (Int128{1} << e));
    }
    if (-e > 63) {
        // |d| < 2^53 * 2^-64 < 1: a nonzero Integer lies beyond it, zero takes the opposite sign of d.
        if (integer != 0) return integer > 0 ? 1 : -1;
        return d > 0 ? -1 : 1;
    }
    return Sign(Int128{integer} * (Int128{1} << -e) - Int128{mantissa});
}

int Reference(const Value& a, const Value& b) {
    if (a.IsInteger() && b.IsInteger()) return (a.AsInteger() > b.AsInteger()) - (a.AsInteger() < b.AsInteger());
    if (a.IsReal() && b.IsReal()) return (a.AsReal() > b.AsReal()) - (a.AsReal() < b.AsReal());
    if (a.IsInteger()) return ReferenceIntegerToReal(a.AsInteger(), b.AsReal());
    return -ReferenceIntegerToReal(b.AsInteger(), a.AsReal());
}

bool IsFinite(const Value& v) { return v.IsInteger() || std::isfinite(v.AsReal()); }

// The same argument: same kind and the same bits (so 0.0 and -0.0 differ).
bool Same(const Value& result, const Value& expected) {
    if (result.Type() != expected.Type()) return false;
    if (result.IsReal()) return std::bit_cast<std::uint64_t>(result.AsReal()) == std::bit_cast<std::uint64_t>(expected.AsReal());
    return result.AsInteger() == expected.AsInteger();
}

// A number from the input, often placed right beside the previous one (one Integer against the
// double nearest it, a few ulps away) where rounding would hide the difference.
Value Operand(Bytes& bytes, const Value* previous) {
    const std::uint8_t kind = bytes.Byte();
    const std::uint64_t word = bytes.Word();
    switch (previous ? kind % 4 : kind % 2) {
        case 0: return Value::Integer(static_cast<std::int64_t>(word));
        case 1: return Value::Real(std::bit_cast<double>(word));
        case 2: {
            double d = previous->IsReal() ? previous->AsReal() : static_cast<double>(previous->AsInteger());
            for (int steps = static_cast<std::int8_t>(word) % 4; steps != 0; steps += steps > 0 ? -1 : 1)
                d = std::nextafter(d, steps > 0 ? INFINITY : -INFINITY);
            return Value::Real(d);
        }
        default: {
            const double d = previous->IsReal() ? previous->AsReal() : static_cast<double>(previous->AsInteger());
            std::int64_t n = 0;
            if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) n = static_cast<std::int64_t>(d);
            return Value::Integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(n) + static_cast<std::int8_t>(word)));
        }
    }
}

void CheckComparisons(Bytes& bytes) {
    const Value a = Operand(bytes, nullptr);
    const Value b = Operand(bytes, &a);
    const Value c = Operand(bytes, &b);
    ExecutionContext context;
    const bool finite = IsFinite(a) && IsFinite(b);

    const Value pair[] = {a, b};
    const BuiltinResult max = Bi_MathMax(pair, context);
    const BuiltinResult min = Bi_MathMin(pair, context);
    if (!max.ok || !min.ok) Fail("MathMax or MathMin failed on numbers");
    if (!finite) {
        if (!Same(max.value, Value::Real(0.0)) || !Same(min.value, Value::Real(0.0))) Fail("a non-finite pair");
    } else {
        const int order = Reference(a, b);
        if (!Same(max.value, order < 0 ? b : a)) Fail("MathMax chose the wrong argument");
        if (!Same(min.value, order > 0 ? b : a)) Fail("MathMin chose the wrong argument");
    }

    const Value triple[] = {a, b, c};  // value, min, max
    const BuiltinResult clamp = Bi_MathClamp(triple, context);
    if (!finite || !IsFinite(c)) {
        if (!clamp.ok || !Same(clamp.value, Value::Real(0.0))) Fail("MathClamp with a non-finite argument");
    } else if (Reference(b, c) > 0) {
        if (clamp.ok) Fail("MathClamp accepted min above max");
    } else {
        if (!clamp.ok) Fail("MathClamp failed on an ordered range");
        const Value& expected = Reference(a, b) < 0 ? b : Reference(a, c) > 0 ? c : a;
        if (!Same(clamp.value, expected)) Fail("MathClamp chose the wrong argument");
    }
}

void CheckRange(Bytes& bytes) {
    std::int64_t min = static_cast<std::int64_t>(bytes.Word());
    std::int64_t max = static_cast<std::int64_t>(bytes.Word());
    // Small ranges and ranges near the ends are the interesting ones; the input picks a shape.
    switch (bytes.Byte() % 4) {
        case 0: break;
        case 1: max = static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + (max & 0xFF)); break;
        case 2: min = INT64_MIN + (min & 0xFF); break;
        default: max = INT64_MAX - (max & 0xFF); break;
    }
    if (min > max) std::swap(min, max);

    // The input's words, then a fixed generator, so the reduction always ends.
    std::vector<std::uint64_t> drawn;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto draw = [&] {
        std::uint64_t output;
        if (!bytes.Empty()) {
            output = bytes.Word();
        } else {
            state += 0x9E3779B97F4A7C15ull;
            output = state ^ (state >> 29);
        }
        drawn.push_back(output);
        return output;
    };
    const std::int64_t result = RandomInRange(min, max, draw);
    if (result < min || result > max) Fail("outside the range");
    const std::uint64_t count = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min) + 1;
    if (count == 0) {
        if (drawn.size() != 1 || result != static_cast<std::int64_t>(drawn[0])) Fail("the whole range is one output");
    } else {
        const auto threshold = static_cast<std::uint64_t>((UInt128{1} << 64) % count);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const UInt128 product = UInt128{drawn[i]} * count;
            const bool rejected = static_cast<std::uint64_t>(product) < threshold;
            if (rejected != (i + 1 < drawn.size())) Fail("redrew the wrong outputs");
        }
        const std::uint64_t offset = static_cast<std::uint64_t>((UInt128{drawn.back()} * count) >> 64);
        if (static_cast<std::uint64_t>(result) - static_cast<std::uint64_t>(min) != offset) Fail("wrong offset");
    }

    ExecutionContext context;
    const Value bounds[] = {Value::Integer(min), Value::Integer(max)};
    const BuiltinResult random = Bi_MathRandom(bounds, context);
    if (!random.ok || random.value.AsInteger() < min || random.value.AsInteger() > max) Fail("MathRandom");
    const Value reversed[] = {Value::Integer(max), Value::Integer(min)};
    if (Bi_MathRandom(reversed, context).ok != (min == max)) Fail("MathRandom with min above max");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Bytes bytes(data + 1, size - 1);
    if (data[0] & 1)
        CheckRange(bytes);
    else
        CheckComparisons(bytes);
    return 0;
}
