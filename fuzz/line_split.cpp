// Arbitrary text split into lines, joined, sorted and de-duplicated. The first byte chooses the
// options (bit 0 descending, bit 1 ignore case, bit 2 the Turkish preset instead of en-US); the rest
// is the text as little-endian UTF-16 code units (an odd last byte is dropped).
//   - Split then join gives the text with every break written as its first kind of break, and a text
//     that ended with a break still does.
//   - The split's lines hold no break and lie inside the text, in order.
//   - A sort keeps every line (the same multiset) and leaves neighbours in the culture's order.
//   - De-duplication without ignoreCase keeps exactly the first appearance of each line; with it, some
//     of those first appearances, in text order.
//   - Both texts are the join of those lines with the text's first break and end flag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Builtins/String/Culture.h"
#include "Builtins/String/LineSort.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::u16string_view text) {
    std::fprintf(stderr, "line_split: %s\n--- text (%zu units) ---\n", what, text.size());
    for (const char16_t unit : text) std::fprintf(stderr, "%04X ", static_cast<unsigned>(unit));
    std::fprintf(stderr, "\n");
    std::abort();
}

// The expected join, written without the splitter: each CR LF, LF and lone CR becomes `written`.
std::u16string WithBreaksAs(std::u16string_view text, std::u16string_view written) {
    std::u16string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            result += written;
            ++i;
        } else if (text[i] == u'\r' || text[i] == u'\n') {
            result += written;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::vector<std::u16string_view> Sorted(std::vector<std::u16string_view> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool descending = (data[0] & 1) != 0;
    const bool ignoreCase = (data[0] & 2) != 0;
    const ICulture& culture =
        (data[0] & 4) != 0 ? static_cast<const ICulture&>(PresetCulture::Turkish()) : PresetCulture::EnglishUnitedStates();
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    const LineSplit split = SplitLinesKeepingBreaks(text);
    const std::u16string_view whole(text);
    const char16_t* previousEnd = whole.data();
    for (const std::u16string_view line : split.lines) {
        if (line.find_first_of(u"\r\n") != std::u16string_view::npos) Fail("a line holds a break", text);
        if (line.data() < previousEnd || line.data() + line.size() > whole.data() + whole.size())
            Fail("a line view lies outside the text or out of order", text);
        previousEnd = line.data() + line.size();
    }
    const bool hasBreak = whole.find_first_of(u"\r\n") != std::u16string_view::npos;
    if (split.firstBreak.empty() == hasBreak) Fail("first break disagrees with the text", text);
    const bool endsWithBreak = !text.empty() && (text.back() == u'\r' || text.back() == u'\n');
    if (split.endsWithBreak != endsWithBreak) Fail("end flag disagrees with the text", text);

    const std::u16string joined = JoinLines(split.lines, split);
    if (joined != WithBreaksAs(text, split.firstBreak)) Fail("split then join changed the text", text);

    // Checked on the views: a joined text cannot tell an empty last line from a closing break.
    std::vector<std::u16string_view> sorted = split.lines;
    SortLineViews(sorted, descending, ignoreCase, culture);
    if (Sorted(sorted) != Sorted(split.lines)) Fail("the sort lost or invented a line", text);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const int order = descending ? CompareLinesForSort(sorted[i], sorted[i - 1], ignoreCase, culture)
                                     : CompareLinesForSort(sorted[i - 1], sorted[i], ignoreCase, culture);
        if (order > 0) Fail("sorted neighbours are out of order", text);
    }
    if (SortLines(text, descending, ignoreCase, culture) != JoinLines(sorted, split))
        Fail("the sorted text is not the join of the sorted lines", text);

    const std::vector<std::u16string_view> kept = FirstOfEachLine(split.lines, ignoreCase, culture);
    std::vector<std::u16string_view> firstSeen;
    std::unordered_set<std::u16string_view> seen;
    for (const std::u16string_view line : split.lines)
        if (seen.insert(line).second) firstSeen.push_back(line);
    if (!ignoreCase && kept != firstSeen) Fail("de-duplication is not the first of each line", text);
    // With ignoreCase the kept lines are some of those first appearances, in the same order.
    if (ignoreCase && !std::includes(firstSeen.begin(), firstSeen.end(), kept.begin(), kept.end(),
                                     [&](std::u16string_view x, std::u16string_view y) { return x.data() < y.data(); }))
        Fail("de-duplication kept a line that is not a first appearance", text);
    if (RemoveDuplicateLines(text, ignoreCase, culture) != JoinLines(kept, split))
        Fail("the de-duplicated text is not the join of the kept lines", text);
    return 0;
}
