#pragma once
// Lines of a text as views, and the language-ordered sort, de-duplication and comparison behind
// StringSortLines, StringRemoveDuplicateLines and StringCompare. A text keeps its first kind of line
// break and whether it ended with one, whatever mixture of breaks it held.
//
// Thread: any. Nothing is kept between calls.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins/String/Culture.h"

namespace vn::scripting {

// The views point into the text given to SplitLinesKeepingBreaks and live as long as it does; a
// sort moves them, and no line is copied before JoinLines builds the result.
struct LineSplit {
    std::vector<std::u16string_view> lines;  // in text order, without their breaks
    std::u16string_view firstBreak;          // CR LF, LF or CR; empty when the text has no break
    bool endsWithBreak = false;              // the text ended with a break (and has a line)
};

// A break is CR LF, a lone LF, or a CR not followed by LF. An empty text has no line, "a\n" is one
// line that ends with a break, "\n" one empty line that does.
LineSplit SplitLinesKeepingBreaks(std::u16string_view text);

// The lines in list order, separated by the split's first break (CR LF when it has none), with one
// more separator after the last line when the split ended with a break and the list is not empty.
std::u16string JoinLines(std::span<const std::u16string_view> lines, const LineSplit& split);

// The culture's order of a and b: -1, 0 or 1. Ordinal (code units as numbers, then the shorter
// first) when either text is longer than 2,147,483,647 units or the culture cannot compare.
int CompareLinesForSort(std::u16string_view a, std::u16string_view b, bool ignoreCase, const ICulture& culture);
// The same in the current culture, read at this call.
int CompareLinesForSort(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// Puts the lines in the culture's order, Z to A when descending; lines that compare equal keep
// their order in both directions. Every comparison of one sort uses the one culture given: a region
// change in the middle would leave an order that is not consistent, and a sort fed an inconsistent
// order may step outside its range.
void SortLineViews(std::vector<std::u16string_view>& lines, bool descending, bool ignoreCase, const ICulture& culture);
// The text's lines sorted so, joined with its first break and end flag. An empty line sorted last
// reads back as a closing break: "b\n\na" descending is "b\na\n".
std::u16string SortLines(std::u16string_view text, bool descending, bool ignoreCase, const ICulture& culture);

// The lines without those that repeat an earlier one (exact code units, or, with ignoreCase, equal
// after lower-casing in the culture's casing locale). The first of each group stays where it was and
// keeps its own case.
std::vector<std::u16string_view> FirstOfEachLine(std::span<const std::u16string_view> lines, bool ignoreCase,
                                                 const ICulture& culture);
// The text's lines so reduced, joined with its first break and end flag.
std::u16string RemoveDuplicateLines(std::u16string_view text, bool ignoreCase, const ICulture& culture);

}  // namespace vn::scripting
