/*
 * Turns nodes of a TOML table into typed setting values and falls back to what the caller passed
 * in. Integers with a fixed range go through IntegerInRange, which raises any issue itself and
 * hands back an empty optional, so its callers only choose the fallback and narrow the type.
 * ReadOptionalUInt32 looks at the node directly, because a missing key, false and true each have
 * their own outcome there. Readers that take a field by reference write to it only on success.
 * Nothing is remembered between calls.
 */
#include "Settings/ValueReaders.h"

#include "Base/Text/Utf.h"

namespace vn::config {
namespace {

// The integer-like value of a key within [minimum, maximum]; issue 1 for anything else that is a number.
std::optional<std::int64_t> IntegerInRange(const toml::table& table, std::string_view key, std::int64_t minimum,
                                           std::int64_t maximum, const IssueLocation& location,
                                           ConfigIssueList* issues) {
    // The three states keep silence apart from complaint: None returns empty without an issue,
    // while Unusable reports the text the number was written with.
    const IntegerLike number = IntegerLikeValue(FindNode(table, key));
    switch (number.state) {
        case NumberState::None: return std::nullopt;
        case NumberState::Unusable:
            RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, number.text);
            return std::nullopt;
        case NumberState::Value:
            // Both ends are allowed. With the range 1 to 255, 255 is returned, while 256 raises an
            // issue with the text "256" and returns empty.
            if (number.value < minimum || number.value > maximum) {
                RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, std::to_string(number.value));
                return std::nullopt;
            }
            return number.value;
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t ReadUInt32(const toml::table& table, std::string_view key, std::uint32_t defaultValue,
                         const IssueLocation& location, ConfigIssueList* issues) {
    const auto value = IntegerInRange(table, key, 0, 0xFFFFFFFFll, location, issues);
    // The cast cannot lose bits because the range was checked in 64 bits: 4294967296 has already
    // become an empty optional and gives the default.
    return value ? static_cast<std::uint32_t>(*value) : defaultValue;
}

std::uint8_t ReadPositiveByte(const toml::table& table, std::string_view key, std::uint8_t defaultValue,
                              const IssueLocation& location, ConfigIssueList* issues) {
    const auto value = IntegerInRange(table, key, 1, 255, location, issues);
    return value ? static_cast<std::uint8_t>(*value) : defaultValue;
}

std::optional<std::uint32_t> NarrowToUInt32(std::int64_t value, std::optional<std::uint32_t> defaultValue,
                                             std::string_view key, const IssueLocation& location,
                                             ConfigIssueList* issues) {
    // The test must come before the cast, which would turn -1 into 4294967295.
    if (value >= 0 && value <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(value);
    RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, std::to_string(value));
    return defaultValue;
}

// An empty result can mean that the file says false or that the default itself is empty, so
// callers cannot tell the two apart.
std::optional<std::uint32_t> ReadOptionalUInt32(const toml::table& table, std::string_view key,
                                                std::optional<std::uint32_t> defaultValue, bool& rewriteRequest,
                                                const IssueLocation& location, ConfigIssueList* issues) {
    const toml::node* node = FindNode(table, key);
    if (!node) {
        // The flag is only ever set here, not cleared, so one variable can collect the requests of
        // several reads.
        rewriteRequest = true;
        return defaultValue;
    }
    if (const auto* flag = node->as_boolean()) {
        // This is the one path that ignores the default: false means "no value", even when the
        // default holds one.
        if (!flag->get()) return std::nullopt;
        RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, "true");
        return defaultValue;
    }
    const IntegerLike number = IntegerLikeValue(node);
    switch (number.state) {
        case NumberState::None: return defaultValue;
        case NumberState::Unusable:
            RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, number.text);
            return defaultValue;
        case NumberState::Value: return NarrowToUInt32(number.value, defaultValue, key, location, issues);
    }
    return defaultValue;
}

std::int32_t ReadInt32InRange(const toml::table& table, std::string_view key, std::int32_t current,
                              std::int64_t minimum, std::int64_t maximum, const IssueLocation& location,
                              ConfigIssueList* issues) {
    // With a maximum of 4294967295, the value 3000000000 passes this check without an issue and is
    // then stopped by the 32-bit test, so the current value stays.
    const auto value = IntegerInRange(table, key, minimum, maximum, location, issues);
    // A range wider than 32 bits must not wrap: such values keep the field.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return current;
    return static_cast<std::int32_t>(*value);
}

void ReadFlag(const toml::table& table, std::string_view key, bool& field) {
    // The condition tests whether a value was found, not the flag itself, so a false in the file
    // is stored too.
    if (const auto flag = BoolLikeValue(FindNode(table, key))) field = *flag;
}

void ReadText(const toml::table& table, std::string_view key, std::string& field) {
    if (const auto text = StringAt(table, key)) field.assign(*text);
}

void ReadText(const toml::table& table, std::string_view key, std::u16string& field) {
    if (const auto text = StringAt(table, key)) field = base::Utf8ToUtf16(*text);
}

void ReadFloat(const toml::table& table, std::string_view key, double& field, const IssueLocation& location,
               ConfigIssueList* issues) {
    const FloatLike number = FloatLikeValue(FindNode(table, key));
    switch (number.state) {
        case NumberState::None: return;
        case NumberState::Unusable:
            RaiseIssue(issues, location, ConfigIssueCode::InvalidValue, key, number.text);
            return;
        // The field is assigned only here, and no range is applied; limits are up to the caller.
        case NumberState::Value: field = number.value; return;
    }
}

}  // namespace vn::config
