/*
 * Looks up nodes in toml++ tables and converts them by their exact type. The string and boolean
 * accessors fold a missing node and a wrong type into one empty result, while the number accessors
 * add a state that separates "no value" from "unusable". FloatText supplies the spelling of
 * unusable numbers.
 */
#include "Settings/TomlValue.h"

#include <charconv>
#include <cmath>

namespace vn::config {
namespace {

// 2^63: the first double above every signed 64-bit integer. -2^63 itself is representable.
constexpr double kTwoTo63 = 9223372036854775808.0;
// Integers up to 2^53 convert to double exactly.
constexpr std::int64_t kTwoTo53 = 9007199254740992;

}  // namespace

const toml::node* FindNode(const toml::table& table, std::string_view key) { return table.get(key); }

// Null for a missing key and for a node of another type alike; a caller that must tell them apart
// needs FindNode.
const toml::table* FindTable(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node ? node->as_table() : nullptr;
}

const toml::array* FindArray(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node ? node->as_array() : nullptr;
}

std::optional<std::string_view> StringValue(const toml::node* node) {
    if (const auto* text = node ? node->as_string() : nullptr) return std::string_view(text->get());
    return std::nullopt;
}

std::optional<std::string_view> StringAt(const toml::table& table, std::string_view key) {
    return StringValue(table.get(key));
}

std::optional<bool> BoolLikeValue(const toml::node* node) {
    if (!node) return std::nullopt;
    if (const auto* flag = node->as_boolean()) return flag->get();
    if (const auto* integer = node->as_integer()) return integer->get() != 0;
    return std::nullopt;
}

// A float 3.0 gives 3, 3.5 stays None, and 1e19 is Unusable with the text "1e+19".
IntegerLike IntegerLikeValue(const toml::node* node) {
    IntegerLike result;
    if (!node) return result;
    if (const auto* integer = node->as_integer()) {
        result.state = NumberState::Value;
        result.value = integer->get();
    } else if (const auto* flag = node->as_boolean()) {
        result.state = NumberState::Value;
        result.value = flag->get() ? 1 : 0;
    } else if (const auto* real = node->as_floating_point()) {
        const double value = real->get();
        // The bounds are uneven because -2^63 fits a signed 64-bit integer and 2^63 does not. The
        // finite test is needed for nan, which equals nothing and would otherwise end as None
        // without an issue.
        if (!std::isfinite(value) || (std::trunc(value) == value && (value < -kTwoTo63 || value >= kTwoTo63))) {
            // Converting such a value to an integer is undefined; report it instead.
            result.state = NumberState::Unusable;
            result.text = FloatText(value);
        } else if (std::trunc(value) == value) {
            result.state = NumberState::Value;
            result.value = static_cast<std::int64_t>(value);
        }
    }
    return result;
}

FloatLike FloatLikeValue(const toml::node* node) {
    FloatLike result;
    if (!node) return result;
    if (const auto* real = node->as_floating_point()) {
        const double value = real->get();
        if (std::isfinite(value)) {
            result.state = NumberState::Value;
            result.value = value;
        } else {
            // A nan would pass through every clamp unchanged; an infinity is no setting either.
            result.state = NumberState::Unusable;
            result.text = FloatText(value);
        }
    } else if (const auto* integer = node->as_integer()) {
        const std::int64_t value = integer->get();
        // Beyond this range neighbouring integers can merge: 2^53 + 1 would become 2^53. Such
        // integers stay None instead of being rounded.
        if (value >= -kTwoTo53 && value <= kTwoTo53) {
            result.state = NumberState::Value;
            result.value = static_cast<double>(value);
        }
    }
    return result;
}

std::string FloatText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision argument to_chars writes the shortest round-trip form, at most 24
    // characters for a double, so the buffer suffices. It adds no terminator, hence the end
    // pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    return std::string(buffer, end);
}

}  // namespace vn::config
