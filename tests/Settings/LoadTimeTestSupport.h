#pragma once
// Loads a configuration text the way the store does (parse, read, every load-time pass) and describes
// the issues compactly: "code@location=value", with ">group/action" when another action is named.
#include <string>
#include <string_view>
#include <vector>

#include "Settings/LoadTimePasses.h"
#include "Settings/SettingsDocument.h"
#include "ConfigTestSupport.h"

namespace vn::config::testing {

struct LoadedConfig {
    Settings settings;
    LoadTimePassResult result;
};

inline LoadedConfig LoadWithPasses(std::string_view text) {
    LoadedConfig loaded;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(ParseToml(text), loaded.settings, issues, rewrite);
    loaded.result = RunLoadTimePasses(loaded.settings, std::move(issues));
    return loaded;
}

inline std::string DescribeWithOther(const ConfigIssue& issue) {
    std::string text = Describe(issue);
    if (!issue.other_action_id.empty() || !issue.other_group_id.empty())
        text += ">" + issue.other_group_id + "/" + issue.other_action_id;
    return text;
}

inline std::vector<std::string> DescribeWithOther(const ConfigIssueList& issues) {
    std::vector<std::string> lines;
    for (const auto& issue : issues) lines.push_back(DescribeWithOther(issue));
    return lines;
}

}  // namespace vn::config::testing
