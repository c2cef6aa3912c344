#pragma once
// Compile-time facts of each builtin, expanded from Builtins.def: its id (the row index), its name
// and its parameter type codes. Handlers check their arguments against these lists; the runtime
// table derives its argument counts and Real masks from them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Value.h"

namespace vn::scripting {

// A builtin's row index, by name (BuiltinId::WindowClose). Duplicate names cannot compile.
enum class BuiltinId : std::uint16_t {
#define VN_BUILTIN(name, types, ...) name,
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
};

inline constexpr std::size_t kBuiltinCount = 0
#define VN_BUILTIN(name, types, ...) +1
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
    ;
static_assert(kBuiltinCount == 417, "the builtin table has 417 rows");
// Compiled programs carry a row index in 16 operand bits: at most 65,536 rows.
static_assert(kBuiltinCount <= 0x10000);

namespace builtin_detail {

// Any is the fallback for an unknown letter; LettersAreValid rejects those at compile time.
constexpr TypeCode TypeCodeFromLetter(char letter) noexcept {
    switch (letter) {
        case 'B': return TypeCode::Bool;
        case 'I': return TypeCode::Integer;
        case 'R': return TypeCode::Real;
        case 'T': return TypeCode::Text;
        case 'W': return TypeCode::Window;
        default: return TypeCode::Any;
    }
}

constexpr bool LettersAreValid(std::string_view letters) noexcept {
    for (const char c : letters)
        if (c != 'B' && c != 'I' && c != 'R' && c != 'T' && c != 'W' && c != 'A') return false;
    return true;
}

template <std::size_t N>
constexpr std::array<TypeCode, N - 1> ParseParameterTypes(const char (&letters)[N]) noexcept {
    std::array<TypeCode, N - 1> types{};
    for (std::size_t i = 0; i + 1 < N; ++i) types[i] = TypeCodeFromLetter(letters[i]);
    return types;
}

}  // namespace builtin_detail

// builtin_parameters::MathPow is {Real, Real}: one array per builtin, in static storage.
namespace builtin_parameters {
#define VN_BUILTIN(name, types, ...)                                                         \
    static_assert(builtin_detail::LettersAreValid(types), #name ": unknown parameter letter"); \
    inline constexpr auto name = builtin_detail::ParseParameterTypes(types);
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
}  // namespace builtin_parameters

inline constexpr std::string_view kBuiltinNames[] = {
#define VN_BUILTIN(name, types, ...) #name,
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
};

inline constexpr std::span<const TypeCode> kBuiltinParameterTypes[] = {
#define VN_BUILTIN(name, types, ...) builtin_parameters::name,
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
};

constexpr std::string_view BuiltinName(BuiltinId id) noexcept { return kBuiltinNames[static_cast<std::size_t>(id)]; }

constexpr std::span<const TypeCode> BuiltinParameterTypes(BuiltinId id) noexcept {
    return kBuiltinParameterTypes[static_cast<std::size_t>(id)];
}

// The entry checks of a handler, in order: the exact argument count (string 319), then each
// argument's type (string 320). True when the handler may do its work.
bool CheckBuiltinArguments(BuiltinId id, std::span<const Value> args, BuiltinResult& result);

}  // namespace vn::scripting
