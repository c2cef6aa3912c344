#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptTextRunSupport.h"

// Runs every script under scripts/ beside this file. Each states what it expects in comments:
//   // expect: <type> <canonical text>           compiles, verifies, runs, and leaves this result
//   // expect diagnostic: <code> at <line>:<col>  fails to compile with this one diagnostic
//   // expect run error: <text>                    compiles, verifies, and the run fails with this text
//   // mode: normal                                compile in normal mode (call-back mode otherwise)
namespace vn::scripting {
namespace {

std::filesystem::path ScriptsFolder() {
    std::string folder = std::filesystem::path(__FILE__).parent_path().string();
#ifdef _WIN32
    // Built on Linux, run under Wine: the source path is a Unix one, which Wine serves as drive Z:.
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
    return std::filesystem::path(folder) / "scripts";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The rest of the first line that starts with prefix, or nothing.
std::optional<std::string> Directive(const std::string& source, std::string_view prefix) {
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return std::nullopt;
}

TEST(ScriptFiles, EachScriptGivesItsExpectedOutcome) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptsFolder()))
        if (entry.path().extension() == ".vns") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u) << ScriptsFolder().string();

    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string source = ReadFile(path);
        const int mode = Directive(source, "// mode: normal") ? kScriptTextNormalMode : kScriptTextCallbackMode;
        const test::TextRun run = test::RunText(source, mode);

        if (const auto diagnostic = Directive(source, "// expect diagnostic: ")) {
            ASSERT_FALSE(run.compiled);
            ASSERT_EQ(run.diagnostics.size(), 1u);
            const Diagnostic& d = run.diagnostics[0];
            EXPECT_EQ(std::to_string(d.code) + " at " + std::to_string(d.line) + ":" + std::to_string(d.column),
                      *diagnostic)
                << run.messages[0];
            continue;
        }
        ASSERT_TRUE(run.compiled) << run.messages[0];
        ASSERT_TRUE(run.verified) << run.messages[0];
        if (const auto error = Directive(source, "// expect run error: ")) {
            EXPECT_FALSE(run.result.ok);
            EXPECT_EQ(run.result.error, *error);
            continue;
        }
        const auto expected = Directive(source, "// expect: ");
        ASSERT_TRUE(expected.has_value()) << "no expectation in the script";
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(test::Describe(run.result.result), *expected);
    }
}

}  // namespace
}  // namespace vn::scripting
