#pragma once
// Helpers shared by the configuration tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"
#include "Settings/ConfigIssue.h"

namespace vn::config::testing {

// Parses a TOML text that the test expects to be valid; an invalid one fails the test and gives an
// empty table.
inline toml::table ParseToml(std::string_view text) {
    toml::parse_result result = toml::parse(text);
    if (!result) {
        ADD_FAILURE() << "TOML does not parse: " << result.error().description() << " at line "
                      << result.error().source().begin.line << "\n" << text;
        return {};
    }
    return std::move(result).table();
}

inline std::string Narrow(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// "code@location-text=value" for compact comparisons of issue lists.
inline std::string Describe(const ConfigIssue& issue) {
    return std::to_string(static_cast<unsigned>(issue.code)) + "@" + FormatIssueLocation(issue) + "=" + issue.value;
}

inline std::vector<std::string> Describe(const ConfigIssueList& issues) {
    std::vector<std::string> lines;
    for (const auto& issue : issues) lines.push_back(Describe(issue));
    return lines;
}

}  // namespace vn::config::testing
