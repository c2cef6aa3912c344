#include "Builtins/String/LineSort.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace vn::scripting {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// Code units as unsigned numbers over the shorter length, then the shorter text first
// (char_traits<char16_t> compares the units unsigned).
int CompareOrdinal(std::u16string_view a, std::u16string_view b) { return Sign(a.compare(b)); }

// The lines whose key has not been seen before, in text order. Key is the type the set owns: a view
// when the line is its own key (nothing copied), a text when the key is a mapped copy.
template <typename Key, typename MakeKey>
std::vector<std::u16string_view> FirstOfEachKey(std::span<const std::u16string_view> lines, MakeKey makeKey) {
    std::unordered_set<Key> seen;
    seen.reserve(lines.size());
    std::vector<std::u16string_view> kept;
    kept.reserve(lines.size());
    for (const std::u16string_view line : lines)
        if (seen.insert(makeKey(line)).second) kept.push_back(line);
    return kept;
}

}  // namespace

LineSplit SplitLinesKeepingBreaks(std::u16string_view text) {
    LineSplit split;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t breakLength = 0;
        if (text[i] == u'\r') breakLength = (i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        else if (text[i] == u'\n') breakLength = 1;
        if (breakLength == 0) {
            ++i;
            continue;
        }
        if (split.firstBreak.empty()) split.firstBreak = text.substr(i, breakLength);
        split.lines.push_back(text.substr(lineStart, i - lineStart));
        i += breakLength;
        lineStart = i;
    }
    if (lineStart < text.size()) split.lines.push_back(text.substr(lineStart));
    else if (!split.lines.empty()) split.endsWithBreak = true;
    return split;
}

std::u16string JoinLines(std::span<const std::u16string_view> lines, const LineSplit& split) {
    const std::u16string_view separator = split.firstBreak.empty() ? std::u16string_view(u"\r\n") : split.firstBreak;
    if (lines.empty()) return {};
    const std::size_t separators = lines.size() - 1 + (split.endsWithBreak ? 1 : 0);
    std::size_t length = separators * separator.size();
    for (const std::u16string_view line : lines) length += line.size();
    std::u16string joined;
    joined.reserve(length);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += separator;
        joined += lines[i];
    }
    if (split.endsWithBreak) joined += separator;
    return joined;
}

int CompareLinesForSort(std::u16string_view a, std::u16string_view b, bool ignoreCase, const ICulture& culture) {
    // The system's comparison takes int lengths.
    constexpr std::size_t kLongest = static_cast<std::size_t>(INT_MAX);
    if (a.size() > kLongest || b.size() > kLongest) return CompareOrdinal(a, b);
    if (const std::optional<int> order = culture.Compare(a, b, ignoreCase)) return Sign(*order);
    return CompareOrdinal(a, b);
}

int CompareLinesForSort(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    return CompareLinesForSort(a, b, ignoreCase, CurrentCulture());
}

void SortLineViews(std::vector<std::u16string_view>& lines, bool descending, bool ignoreCase, const ICulture& culture) {
    // Equal lines keep their order in both directions: descending swaps the operands rather than
    // reversing the ascending result.
    std::stable_sort(lines.begin(), lines.end(), [&](std::u16string_view x, std::u16string_view y) {
        return descending ? CompareLinesForSort(y, x, ignoreCase, culture) < 0
                          : CompareLinesForSort(x, y, ignoreCase, culture) < 0;
    });
}

std::u16string SortLines(std::u16string_view text, bool descending, bool ignoreCase, const ICulture& culture) {
    LineSplit split = SplitLinesKeepingBreaks(text);
    SortLineViews(split.lines, descending, ignoreCase, culture);
    return JoinLines(split.lines, split);
}

std::vector<std::u16string_view> FirstOfEachLine(std::span<const std::u16string_view> lines, bool ignoreCase,
                                                 const ICulture& culture) {
    if (!ignoreCase) return FirstOfEachKey<std::u16string_view>(lines, [](std::u16string_view line) { return line; });
    return FirstOfEachKey<std::u16string>(lines, [&](std::u16string_view line) {
        return MapTextCase(line, config::CaseMapping::Lower, culture);
    });
}

std::u16string RemoveDuplicateLines(std::u16string_view text, bool ignoreCase, const ICulture& culture) {
    const LineSplit split = SplitLinesKeepingBreaks(text);
    return JoinLines(FirstOfEachLine(split.lines, ignoreCase, culture), split);
}

}  // namespace vn::scripting
