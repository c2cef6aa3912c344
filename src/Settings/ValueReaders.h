#pragma once
// The reading rules that every section reader of config.toml shares, built on the value-access layer
// (TomlValue.h). Reading never fails on a value: a missing key or a value of another type keeps the
// field silently; a number out of range, an unusable number (nan, inf) or an unknown name keeps the
// field and records issue 1 with the key path and the offending text.
// Readers that take a null issue list apply the same fallback without recording anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/TomlValue.h"

namespace vn::config {

// An integer-like value from 0 to 4294967295, else `defaultValue` (issue 1 when the number is outside
// that range or unusable).
std::uint32_t ReadUInt32(const toml::table& table, std::string_view key, std::uint32_t defaultValue,
                         const IssueLocation& location, ConfigIssueList* issues);
// As ReadUInt32 with the range 1 to 255.
std::uint8_t ReadPositiveByte(const toml::table& table, std::string_view key, std::uint8_t defaultValue,
                              const IssueLocation& location, ConfigIssueList* issues);
// A value from 0 to 4294967295 (present); anything else records issue 1 with its decimal text and gives
// `defaultValue` unchanged.
std::optional<std::uint32_t> NarrowToUInt32(std::int64_t value, std::optional<std::uint32_t> defaultValue,
                                             std::string_view key, const IssueLocation& location,
                                             ConfigIssueList* issues);
// An optional time-out: a missing key sets the rewrite request; `false` unsets the value; `true` records
// issue 1 with "true"; an integer-like value goes through NarrowToUInt32; other types keep the default.
std::optional<std::uint32_t> ReadOptionalUInt32(const toml::table& table, std::string_view key,
                                                std::optional<std::uint32_t> defaultValue, bool& rewriteRequest,
                                                const IssueLocation& location, ConfigIssueList* issues);
// An integer-like value from `minimum` to `maximum`, else `current` (issue 1 outside the range). It
// never touches the rewrite request: callers test for the missing key themselves.
std::int32_t ReadInt32InRange(const toml::table& table, std::string_view key, std::int32_t current,
                              std::int64_t minimum, std::int64_t maximum, const IssueLocation& location,
                              ConfigIssueList* issues);
// Flag rule: a boolean, or an integer (non-zero is on); anything else keeps the field. Never an issue.
void ReadFlag(const toml::table& table, std::string_view key, bool& field);
// Text rule: a string (an empty one too); anything else keeps the field. Never an issue.
void ReadText(const toml::table& table, std::string_view key, std::string& field);
void ReadText(const toml::table& table, std::string_view key, std::u16string& field);
// A float-like value (a finite float, or an integer within plus or minus 2^53); nan and inf record issue
// 1 and keep the field, so a clamp after this call always sees a finite number.
void ReadFloat(const toml::table& table, std::string_view key, double& field, const IssueLocation& location,
               ConfigIssueList* issues);

// Name rule: a string the parser knows sets the field; any other string records issue 1 with the
// string; other types keep the field silently. A missing key sets the rewrite request when one is
// given. Also reads colours, with ParseColor as the parser.
template <typename T>
void ReadEnumValue(const toml::table& table, std::string_view key, T& field,
                   std::optional<T> (*parse)(std::string_view), const IssueLocation& location,
                   ConfigIssueList& issues, bool* rewriteRequest) {
    const toml::node* node = FindNode(table, key);
    if (!node) {
        if (rewriteRequest) *rewriteRequest = true;
        return;
    }
    const auto text = StringValue(node);
    if (!text) return;
    if (const auto value = parse(*text)) {
        field = *value;
    } else {
        issues.emplace_back(location, ConfigIssueCode::InvalidValue, key, std::string(*text));
    }
}

}  // namespace vn::config
