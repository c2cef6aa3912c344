#pragma once
// The checks that every documented builtin row must pass to build: one named VN_PARAM per parameter
// letter, names in lower camel case and distinct within their row, a valid result letter, flag 0 or
// 1, a text number of its own in 0-422 (never 363 or 391-395), a category for every name, and no
// text empty or longer than the editor shows (2,047 UTF-16 units).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Scripting/Builtins/BuiltinCategories.h"

namespace vn::scripting::builtin_doc {

struct Parameter {
    std::string_view name;
    std::u16string_view text;
};

struct Row {
    std::string_view name;
    std::string_view letters;       // the parameter letters, as the runtime table reads them
    char resultLetter;
    int flag;
    int textNumber;
    std::u16string_view description;
    std::u16string_view resultText;
    std::span<const Parameter> parameters;
};

inline constexpr std::size_t kMaxTextUnits = 2047;
inline constexpr std::uint32_t kFirstTextId = 8192;
inline constexpr std::uint32_t kTextIdsPerBuiltin = 32;
inline constexpr int kHighestTextNumber = 422;

constexpr std::uint32_t TextIdBase(int textNumber) noexcept {
    return kFirstTextId + kTextIdsPerBuiltin * static_cast<std::uint32_t>(textNumber);
}

constexpr bool TextFits(std::u16string_view text) noexcept { return !text.empty() && text.size() <= kMaxTextUnits; }

constexpr bool IsLowerCamelCase(std::string_view name) noexcept {
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

constexpr bool IsResultLetter(char letter) noexcept {
    return letter == 'B' || letter == 'I' || letter == 'R' || letter == 'T' || letter == 'W' || letter == 'A';
}

constexpr bool IsTextNumber(int number) noexcept {
    return number >= 0 && number <= kHighestTextNumber && number != 363 && !(number >= 391 && number <= 395);
}

// A parameter the row left out keeps its empty name, so this also holds one VN_PARAM per letter.
template <std::size_t N>
constexpr bool ParameterNamesValid(const std::array<Parameter, N>& parameters) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
        if (!IsLowerCamelCase(parameters[i].name)) return false;
        for (std::size_t k = 0; k < i; ++k)
            if (parameters[k].name == parameters[i].name) return false;
    }
    return true;
}

template <std::size_t N>
constexpr bool ParameterTextsFit(const std::array<Parameter, N>& parameters) noexcept {
    for (const Parameter& parameter : parameters)
        if (!TextFits(parameter.text)) return false;
    return true;
}

// True when no two rows share a text number.
template <std::size_t N>
constexpr bool TextNumbersDistinct(const std::array<Row, N>& rows) noexcept {
    std::array<bool, kHighestTextNumber + 1> used{};
    for (const Row& row : rows) {
        if (!IsTextNumber(row.textNumber) || used[static_cast<std::size_t>(row.textNumber)]) return false;
        used[static_cast<std::size_t>(row.textNumber)] = true;
    }
    return true;
}

}  // namespace vn::scripting::builtin_doc

// The expansion of one documented row: its parameter array (named after the builtin, in the namespace
// the includer opens) and its checks. A row without its description and result text has too few
// arguments for this macro; a parameter left without a VN_PARAM stays unnamed and fails the check.
#define VN_DOC_PARAM_ENTRY(parameterName, text) ::vn::scripting::builtin_doc::Parameter{#parameterName, u"" text}
#define VN_DOC_CHECKED_PARAMETERS(name, types, result, flag, number, description, resultText, ...)                \
    inline constexpr std::array<::vn::scripting::builtin_doc::Parameter, sizeof(types) - 1> name{__VA_ARGS__};     \
    static_assert(::vn::scripting::builtin_doc::ParameterNamesValid(name),                                      \
                  #name ": one VN_PARAM per parameter letter, names in lower camel case and distinct");          \
    static_assert(::vn::scripting::builtin_doc::ParameterTextsFit(name),                                         \
                  #name ": a parameter text is empty or longer than 2,047 UTF-16 units");                        \
    static_assert(::vn::scripting::builtin_doc::TextFits(u"" description) &&                                     \
                      ::vn::scripting::builtin_doc::TextFits(u"" resultText),                                    \
                  #name ": the description or result text is empty or longer than 2,047 UTF-16 units");          \
    static_assert(::vn::scripting::builtin_doc::IsResultLetter(#result[0]) && sizeof(#result) == 2,              \
                  #name ": the result letter is one of B I R T W A");                                            \
    static_assert((flag) == 0 || (flag) == 1, #name ": the flag is 0 or 1");                                     \
    static_assert(::vn::scripting::builtin_doc::IsTextNumber(number),                                            \
                  #name ": the text number lies in 0-422 and is not 363 or 391-395");                            \
    static_assert(!::vn::scripting::CategoryOfBuiltinName(#name).empty(), #name ": the name has no category");
#define VN_DOC_ROW(name, types, result, flag, number, description, resultText, ...)                              \
    ::vn::scripting::builtin_doc::Row{#name, types, #result[0], flag, number, u"" description, u"" resultText,    \
                                      builtin_doc_parameters::name},

