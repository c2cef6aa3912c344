/*
 * Generates the parser and the name writer of each enumeration by including one table twice under
 * different macros, so a new row reaches both.
 */
#include "Settings/Enumerations.h"

namespace vn::config {

#define VN_ENUM_BEGIN(type, underlying, fallback) std::optional<type> Parse##type(std::string_view name) {
#define VN_ENUM_VALUE(type, enumerator, text, value) \
    if (name == text) return type::enumerator;
#define VN_ENUM_ALIAS(type, enumerator, text) \
    if (name == text) return type::enumerator;
#define VN_ENUM_END(type) \
    return std::nullopt;  \
    }
#include "Settings/Enumerations.def"
#undef VN_ENUM_BEGIN
#undef VN_ENUM_VALUE
#undef VN_ENUM_ALIAS
#undef VN_ENUM_END

#define VN_ENUM_BEGIN(type, underlying, fallback)  \
    std::string_view type##Name(type value) {      \
        constexpr type kFallback = type::fallback; \
        switch (value) {
#define VN_ENUM_VALUE(type, enumerator, text, value) \
    case type::enumerator: return text;
// Expands to nothing, so an alias is accepted when parsing but never written back.
#define VN_ENUM_ALIAS(type, enumerator, text)
// The second call ends at once: the fallback is an enumerator, so it has a case above.
#define VN_ENUM_END(type)         \
    }                             \
    return type##Name(kFallback); \
    }
#include "Settings/Enumerations.def"
#undef VN_ENUM_BEGIN
#undef VN_ENUM_VALUE
#undef VN_ENUM_ALIAS
#undef VN_ENUM_END

}  // namespace vn::config
