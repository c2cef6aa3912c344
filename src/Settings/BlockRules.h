#pragma once
// The reading rules of a settings block: a section table whose writer writes every key on every save.
// Each call reads one key by its rule (ValueReaders.h) and, when the key is missing, sets the load's
// rewrite request so that the file is written again with the full set of keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {

class BlockRules {
public:
    BlockRules(const toml::table& table, ConfigIssueList& issues, IssueLocation location, bool& rewriteRequest)
        : table_(table), issues_(issues), location_(std::move(location)), rewriteRequest_(rewriteRequest) {}

    // True when the key is there; false, with the rewrite request set, when it is missing.
    bool Present(std::string_view key) {
        if (table_.contains(key)) return true;
        rewriteRequest_ = true;
        return false;
    }

    void Flag(std::string_view key, bool& field) {
        if (Present(key)) ReadFlag(table_, key, field);
    }
    void Text(std::string_view key, std::u16string& field) {
        if (Present(key)) ReadText(table_, key, field);
    }
    void Unsigned(std::string_view key, std::uint32_t& field) {
        if (Present(key)) field = ReadUInt32(table_, key, field, location_, &issues_);
    }
    void Signed(std::string_view key, std::int32_t& field) {
        if (Present(key)) field = ReadInt32InRange(table_, key, field, INT32_MIN, INT32_MAX, location_, &issues_);
    }
    void Float(std::string_view key, double& field) {
        if (Present(key)) ReadFloat(table_, key, field, location_, &issues_);
    }
    // Enumeration names and colours.
    template <typename T>
    void Name(std::string_view key, T& field, std::optional<T> (*parse)(std::string_view)) {
        ReadEnumValue(table_, key, field, parse, location_, issues_, &rewriteRequest_);
    }

    const toml::table& Table() const { return table_; }
    ConfigIssueList& Issues() { return issues_; }
    const IssueLocation& Location() const { return location_; }
    bool& RewriteRequest() { return rewriteRequest_; }

private:
    const toml::table& table_;
    ConfigIssueList& issues_;
    IssueLocation location_;
    bool& rewriteRequest_;
};

}  // namespace vn::config
