#pragma once
// The one layer through which every reader of config.toml takes values out of toml++ nodes. Each
// accessor checks the node's exact type and applies the configuration's conversion rules, so that no
// reader depends on toml++'s permissive value<T>() conversions:
//   string      a TOML string only
//   bool-like   a boolean, or an integer (non-zero is true)
//   integer-like an integer, a whole finite float within the 64-bit range, or a boolean (1 or 0)
//   float-like  a finite float, or an integer within plus or minus 2^53
// A float that is not finite (nan, inf), or a whole float beyond the 64-bit range, is unusable: it is
// never converted, and the reader records an issue and keeps the field. Any other type counts as no
// value, silently.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Settings/Toml.h"

namespace vn::config {

enum class NumberState : std::uint8_t {
    None,      // missing, another type, or a float with a fraction: the field keeps its value, no issue
    Value,     // `value` holds the number
    Unusable,  // a number that can never be used; `text` spells it for the issue
};

struct IntegerLike {
    NumberState state = NumberState::None;
    std::int64_t value = 0;
    std::string text;
};

struct FloatLike {
    NumberState state = NumberState::None;
    double value = 0.0;
    std::string text;
};

// Null when the key is missing.
const toml::node* FindNode(const toml::table& table, std::string_view key);
const toml::table* FindTable(const toml::table& table, std::string_view key);
const toml::array* FindArray(const toml::table& table, std::string_view key);

// The views point into the node and live as long as the document.
std::optional<std::string_view> StringValue(const toml::node* node);
std::optional<std::string_view> StringAt(const toml::table& table, std::string_view key);
std::optional<bool> BoolLikeValue(const toml::node* node);
IntegerLike IntegerLikeValue(const toml::node* node);
FloatLike FloatLikeValue(const toml::node* node);

// The shortest text that reads back as the same double ("nan", "inf", "-inf" for the others).
std::string FloatText(double value);

}  // namespace vn::config
