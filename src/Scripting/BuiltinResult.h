#pragma once
// What a builtin handler returns, and the argument checks every handler makes on entry:
//   1. exact argument count (FailArgumentCount, string 319),
//   2. each argument's type code against the builtin's list (CheckArgumentTypes, string 320),
//   3. the work; a failure is stored with Fail and ends the run with "<builtin name>: <error>".
// Integer arguments have already been promoted where the builtin takes a Real (PromoteRealArguments,
// called by the virtual machine), so no check converts anything.
// Plain data and pure functions (apart from reading the string tables): safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Scripting/Value.h"

namespace vn::scripting {

struct BuiltinResult {
    Value value;        // ignored when ok is false
    bool ok = true;
    std::string error;  // UTF-8; set only together with ok = false

    // Fails with the id's text in the user-interface language (English text as fallback, at most
    // 1024 characters), replacing any earlier error. Returns false, so a check can fail and return
    // in one step.
    bool Fail(unsigned stringId, std::u16string_view englishText);
    bool Fail(base::StringId stringId);
    // Fails with a text of the handler's own making (already UTF-8).
    bool FailWithText(std::string utf8Error);
};

// "argument count: expected %d, got %d" (string 319), formatted into at most 255 characters.
bool FailArgumentCount(BuiltinResult& result, int expected, int given);

// Passes when every argument's type code equals its parameter's, or the parameter is Any. More
// arguments than codes fail as an argument count; fewer are not examined here (the caller checks
// the exact count first). The first mismatch fails with "argument %d has the wrong type" (string
// 320, 1-based position); later arguments are not looked at.
bool CheckArgumentTypes(std::span<const Value> args, std::span<const TypeCode> types, BuiltinResult& result);

// Bit i set when parameter i is Real. Parameters from the 33rd on never set a bit.
constexpr std::uint32_t RealParameterMask(std::span<const TypeCode> types) noexcept {
    std::uint32_t mask = 0;
    std::uint32_t bit = 1;
    for (const TypeCode type : types) {
        if (type == TypeCode::Real) mask |= bit;
        bit <<= 1;  // a 32-bit shift: after the 32nd position the bit is 0 for good
    }
    return mask;
}

// Replaces an Integer by the Real of the same value (nearest double) at each masked position among
// the first 32 arguments; every other argument is left as it is.
void PromoteRealArguments(std::span<Value> args, std::uint32_t mask) noexcept;

}  // namespace vn::scripting
