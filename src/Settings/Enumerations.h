#pragma once
// The enumerations of config.toml (Enumerations.def), each with its parser and writer:
//   std::optional<T> ParseT(std::string_view name)   exact, case-sensitive; nothing for an unknown name
//   std::string_view TName(T value)                   the canonical name; values outside the list get
//                                                     the name the table gives for them
// What an unknown name does (keep the default with issue 1, drop the entry with issue 2) is the
// calling reader's rule.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vn::config {

#define VN_ENUM_BEGIN(type, underlying, fallback) enum class type : underlying {
#define VN_ENUM_VALUE(type, enumerator, name, value) enumerator = value,
#define VN_ENUM_ALIAS(type, enumerator, name)
#define VN_ENUM_END(type) };
#include "Settings/Enumerations.def"
#undef VN_ENUM_BEGIN
#undef VN_ENUM_VALUE
#undef VN_ENUM_ALIAS
#undef VN_ENUM_END

#define VN_ENUM_BEGIN(type, underlying, fallback)   \
    std::optional<type> Parse##type(std::string_view name); \
    std::string_view type##Name(type value);
#define VN_ENUM_VALUE(type, enumerator, name, value)
#define VN_ENUM_ALIAS(type, enumerator, name)
#define VN_ENUM_END(type)
#include "Settings/Enumerations.def"
#undef VN_ENUM_BEGIN
#undef VN_ENUM_VALUE
#undef VN_ENUM_ALIAS
#undef VN_ENUM_END

}  // namespace vn::config
