#pragma once
// The output streams' log files in the prefix's temporary folder, as the end-to-end tests read them
// (while the program runs: shutdown deletes them). Hold the desktop lock around their use.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harness/ProgramHarness.h"

namespace vn::testing {

// The system's temporary folder, where the program keeps its logs.
class TempFolder {
public:
    TempFolder() {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetTempPathW(MAX_PATH, path);
        path_.assign(path, length);
    }
    std::wstring File(std::wstring_view name) const { return path_ + std::wstring(name); }
    std::optional<std::string> ReadFile(std::wstring_view name) const { return ReadSharedFile(File(name)); }
    // Logs a program killed earlier left behind.
    void DeleteLogs() const {
        ::DeleteFileW(File(L"Vantrel.PrintOutput.log").c_str());
        ::DeleteFileW(File(L"Vantrel.SystemOutput.log").c_str());
    }

private:
    std::wstring path_;
};

// The log's lines as written: UTF-8 without a byte-order mark, each ended by CR LF.
inline std::vector<std::string> LogLines(const TempFolder& temp, const wchar_t* name) {
    std::vector<std::string> lines;
    const auto bytes = temp.ReadFile(name);
    if (!bytes) return lines;
    EXPECT_EQ(bytes->rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
    std::size_t start = 0;
    for (std::size_t end; (end = bytes->find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes->substr(start, end - start));
    EXPECT_EQ(start, bytes->size()) << "every line ends in CR LF";
    return lines;
}

// A printed line: a time stamp (date, blank, time, two blanks), then the text.
inline std::string WithoutStamp(const std::string& line) {
    const std::size_t stampEnd = line.find("  ");
    if (stampEnd == std::string::npos || stampEnd == 0 || line.find(' ') >= stampEnd) return "no stamp: " + line;
    return line.substr(stampEnd + 2);
}

inline std::vector<std::string> StampedLines(const TempFolder& temp, const wchar_t* name) {
    std::vector<std::string> lines = LogLines(temp, name);
    for (std::string& line : lines) line = WithoutStamp(line);
    return lines;
}

// How many of the lines are exactly `wanted`.
inline std::size_t CountOf(const std::vector<std::string>& lines, const std::string& wanted) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), wanted));
}

}  // namespace vn::testing
