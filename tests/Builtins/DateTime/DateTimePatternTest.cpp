// A script's pattern cut into date pictures, time pictures and literal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/DateTime/DateTimePattern.h"

namespace vn::scripting {
namespace {

// Feeds script patterns to FormatDateTimePattern and compares the segments it returns with one
// compact line of text. Describe writes a segment as the letter of its kind followed by its text
// in brackets, so the pattern dHd must give D[d]T[H]D[d], which checks kind, text and order in a
// single comparison.
std::string Describe(const std::vector<PatternSegment>& segments) {
    std::string text;
    for (const PatternSegment& segment : segments) {
        // Indexed by the numeric value of the segment's kind, so the letters must stand in the
        // enum's order: literal, date, time.
        static constexpr const char* kKinds[] = {"L", "D", "T"};
        text += std::string(kKinds[static_cast<int>(segment.kind)]) + "[" + base::Utf16ToUtf8(segment.text) + "]";
    }
    return text;
}

TEST(FormatDateTimePattern, CutsPatternsIntoPicturesOfOneKind) {
    // Literal text inside a picture comes back quoted, with a quote mark doubled, so d'' gives d
    // followed by four quotes; a segment of literal text alone is unquoted.
    const struct {
        std::u16string_view pattern;
        const char* expected;
    } kRows[] = {
        {u"", ""},
        {u"dddd, MMMM d", "D[dddd', 'MMMM' 'd]"},
        {u"yyyy-MM-dd HH:mm", "D[yyyy'-'MM'-'dd' ']T[HH':'mm]"},
        {u"'Week' d", "L[Week ]D[d]"},
        {u"HH:mm 'on' dddd", "T[HH':'mm' on ']D[dddd]"},
        {u"at", "L[a]T[t]"},
        {u"Week", "L[Week]"},
        {u"ffff zzz", "L[ffff zzz]"},
        {u"d ffff", "D[d' ffff']"},
        {u"''", "L[']"},
        {u"d''", "D[d'''']"},
        {u"d 'it''s' M", "D[d' it''s 'M]"},
        {u"'open d M", "L[open d M]"},
        {u"d 'open M", "D[d' open M']"},
        {u"d'", "D[d]"},
        {u"'", ""},
        {u"'' d", "L[' ]D[d]"},
        {u"dMy", "D[dMy]"},
        {u"dHd", "D[d]T[H]D[d]"},
        {u"d-H-d", "D[d'-']T[H'-']D[d]"},
        {u"h:mm:ss tt", "T[h':'mm':'ss' 'tt]"},
        {u"gg yyyy", "D[gg' 'yyyy]"},
        {u"mM", "T[m]D[M]"},
        {u"DYS", "L[DYS]"},
        {u"\U0001F600d\U0001F600", "L[\xF0\x9F\x98\x80]D[d'\xF0\x9F\x98\x80']"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.pattern));
        EXPECT_EQ(Describe(FormatDateTimePattern(row.pattern)), row.expected);
    }
}

}  // namespace
}  // namespace vn::scripting
