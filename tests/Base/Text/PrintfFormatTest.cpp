/*
 * Checks a printf-style formatter that compares each conversion with the type of its argument
 * before using it. Arguments carry their own type, so a mismatch, a missing argument or an
 * unsupported conversion yields no result where C's printf would have undefined behaviour. A
 * second entry point writes short text into a fixed buffer and reports its length.
 */
#include "Base/Text/PrintfFormat.h"

#include <gtest/gtest.h>

#include <vector>

#include "Base/Text/Utf.h"

namespace vn::base {
namespace {

TEST(PrintfFormat, FormatsCheckedConversions) {
    const struct {
        const char16_t* format;
        std::vector<PrintfArgument> arguments;
        // An empty optional means the whole format is refused; no partly filled text comes back.
        std::optional<std::u16string> expected;
    } kRows[] = {
        {u"build %u or later, this is %u", {std::uint64_t{17763}, std::uint64_t{7601}}, u"build 17763 or later, this is 7601"},
        {u"loading %s...", {std::u16string_view(u"Trails")}, u"loading Trails..."},
        {u"%d and %i", {std::int64_t{-42}, std::int64_t{7}}, u"-42 and 7"},
        {u"%d", {std::uint64_t{5}}, u"5"},
        {u"0x%02X", {std::uint64_t{0xAB}}, u"0xAB"},
        {u"0x%02X", {std::uint64_t{0x7}}, u"0x07"},
        {u"%x", {std::int64_t{255}}, u"ff"},
        {u"[%5d]", {std::int64_t{-3}}, u"[   -3]"},
        {u"[%05d]", {std::int64_t{-3}}, u"[-0003]"},
        {u"[%-4s]", {std::u16string_view(u"ab")}, u"[ab  ]"},
        {u"%lu %lld %hd %zu", {std::uint64_t{1}, std::int64_t{2}, std::int64_t{3}, std::uint64_t{4}}, u"1 2 3 4"},
        {u"%c%c", {std::u16string_view(u"é"), std::uint64_t{0x41}}, u"éA"},
        {u"100%% sure", {}, u"100% sure"},
        {u"%s", {std::u16string_view(u"%d inside")}, u"%d inside"},  // inserted text is not formatted again
        {u"extra ignored", {std::int64_t{1}}, u"extra ignored"},
        // Refused: the caller falls back to its default text.
        {u"%s", {std::uint64_t{1}}, std::nullopt},
        {u"%u", {std::u16string_view(u"x")}, std::nullopt},
        {u"%u %u", {std::uint64_t{1}}, std::nullopt},
        {u"%n", {std::int64_t{1}}, std::nullopt},
        {u"%", {}, std::nullopt},
        {u"%1234d", {std::int64_t{1}}, std::nullopt},
        {u"%c", {std::u16string_view(u"ab")}, std::nullopt},
    };
    // Integer conversions accept signed and unsigned arguments alike, and %c accepts a one-unit
    // text or a character code. The sign counts towards the width, so -3 under %05d becomes -0003.
    for (const auto& row : kRows) {
        SCOPED_TRACE(Utf16ToUtf8(row.format));
        EXPECT_EQ(FormatPrintfText(row.format, row.arguments), row.expected);
    }
}

TEST(PrintfFormat, RefusesResultsBeyondTheLimit) {
    // The limit is inclusive and counts the finished text: "abcd!" has exactly 5 units and passes,
    // while "abcde!" has 6 and is refused, not cut.
    EXPECT_EQ(FormatPrintfText(u"%s!", {std::u16string_view(u"abcd")}, 5), u"abcd!");
    EXPECT_EQ(FormatPrintfText(u"%s!", {std::u16string_view(u"abcde")}, 5), std::nullopt);
    EXPECT_EQ(FormatPrintfText(u"%1000d", {std::int64_t{1}}, 100), std::nullopt);
}

TEST(PrintfFormat, ShortTextFitsSixteenUnits) {
    char16_t out[16];
    const std::vector<PrintfArgument> key{std::uint64_t{0x5B}};
    // The returned length leaves out the terminator, which must still fit in the 16 units.
    EXPECT_EQ(FormatShortText(out, u"0x%02X", key), 4);
    EXPECT_EQ(std::u16string(out), u"0x5B");
    const std::vector<PrintfArgument> longText{std::u16string_view(u"0123456789abcdef")};
    // Sixteen characters plus a terminator need 17 units, one more than the buffer has, so the
    // call reports -1 instead of truncating.
    EXPECT_EQ(FormatShortText(out, u"%s", longText), -1);
    EXPECT_EQ(std::u16string(out), u"");
}

}  // namespace
}  // namespace vn::base
