#pragma once
// The user's guides in docs/ as the tests read them: the whole Markdown text, the fenced code blocks
// that a marker comment names, and the reference tables between their markers. The tests read the
// documents themselves, so that what a guide shows is what was loaded, run or compared.
//
//   <!-- example: name -->      the next fenced block is the example `name`
//   <!-- reference: name -->    the Markdown table up to <!-- end reference --> is the reference `name`
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vn::testing {

// docs/<name> of the source tree (this header lives in tests/Support).
inline std::filesystem::path GuidePath(std::string_view name) {
    std::string root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
#ifdef _WIN32
    // Built on Linux, run under Wine: the source path is a Unix one, which Wine serves as drive Z:.
    if (!root.empty() && root[0] == '/') root = "Z:" + root;
#endif
    return std::filesystem::path(root) / "docs" / std::filesystem::path(name);
}

inline std::string ReadGuide(std::string_view name) {
    std::ifstream file(GuidePath(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline std::vector<std::string> GuideLines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

struct GuideBlock {
    std::string name;
    std::string language;  // the fence's info string
    std::string text;      // the lines between the fences, each ending in a line feed
    std::size_t line = 0;  // 1-based line of the marker
};

// Every block named by "<!-- kind: name -->": the first fenced block after the marker.
inline std::vector<GuideBlock> GuideBlocks(std::string_view document, std::string_view kind) {
    const std::vector<std::string> lines = GuideLines(document);
    const std::string open = "<!-- " + std::string(kind) + ": ";
    std::vector<GuideBlock> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with(open) || !line.ends_with(" -->")) continue;
        GuideBlock block;
        block.name = line.substr(open.size(), line.size() - open.size() - 4);
        block.line = i + 1;
        std::size_t j = i + 1;
        while (j < lines.size() && !lines[j].starts_with("```")) ++j;
        if (j == lines.size()) break;
        block.language = lines[j].substr(3);
        for (++j; j < lines.size() && !lines[j].starts_with("```"); ++j) block.text += lines[j] + '\n';
        blocks.push_back(std::move(block));
        i = j;
    }
    return blocks;
}

struct GuideTable {
    std::string name;
    std::vector<std::vector<std::string>> rows;  // cells trimmed, header and rule left out
    std::size_t firstLine = 0;                   // 0-based index of the marker line
    std::size_t endLine = 0;                     // 0-based index of the end marker line
};

// A table row's cells; a cell holds no "|" (the guides write none inside a cell).
inline std::vector<std::string> TableCells(std::string_view row) {
    std::vector<std::string> cells;
    if (row.size() < 2 || row.front() != '|') return cells;
    row.remove_prefix(1);
    while (!row.empty()) {
        const std::size_t bar = row.find('|');
        std::string_view cell = row.substr(0, bar);
        while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
        while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
        cells.emplace_back(cell);
        if (bar == std::string_view::npos) break;
        row.remove_prefix(bar + 1);
    }
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

inline std::vector<GuideTable> GuideTables(std::string_view document) {
    const std::vector<std::string> lines = GuideLines(document);
    constexpr std::string_view kOpen = "<!-- reference: ";
    std::vector<GuideTable> tables;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with(kOpen) || !lines[i].ends_with(" -->")) continue;
        GuideTable table;
        table.name = lines[i].substr(kOpen.size(), lines[i].size() - kOpen.size() - 4);
        table.firstLine = i;
        std::size_t j = i + 1;
        int tableLine = 0;
        for (; j < lines.size() && lines[j] != "<!-- end reference -->"; ++j) {
            if (!lines[j].starts_with("|")) continue;
            if (tableLine++ < 2) continue;  // the header and its rule
            table.rows.push_back(TableCells(lines[j]));
        }
        table.endLine = j;
        tables.push_back(std::move(table));
        i = j;
    }
    return tables;
}

}  // namespace vn::testing
