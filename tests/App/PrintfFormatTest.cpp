/*
 * Checks FormatPrintfText against a table of templates, typed arguments and expected texts. The
 * rows cover integer, text, character and floating-point conversions with flags, width and
 * precision, then templates that do not fit their arguments. In those, the unusable conversion is
 * expected to stay in the output as written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "App/Text/PrintfFormat.h"
#include "App/Text/Utf.h"

namespace vn::app {
namespace {

TEST(FormatPrintfText, ConvertsTypedArguments) {
    // Integers are treated as 64 bits wide, so -1 under %u gives 2^64 - 1. For %.0f, 2.5 gives 2,
    // as ties go to the even digit.
    const struct {
        std::u16string_view templ;
        std::vector<PrintfArgument> arguments;
        std::u16string_view expected;
    } kCases[] = {
        {u"build %u or later, this PC %u.", {17763u, 17134u}, u"build 17763 or later, this PC 17134."},
        {u"loading %s...", {u"config.toml"}, u"loading config.toml..."},
        {u"%ls and %S and %ws", {u"a", u"b", u"c"}, u"a and b and c"},
        {u"%d|%i|%+d|% d", {-5, 7, 3, 4}, u"-5|7|+3| 4"},
        {u"%5d|%-5d|%05d|%05d", {42, 42, 42, -42}, u"   42|42   |00042|-0042"},
        {u"%x %X %04x", {255u, 255u, 10u}, u"ff FF 000a"},
        {u"%u", {-1}, u"18446744073709551615"},
        {u"%I64u %llu %lld %zu", {1u, 2u, -3, 4u}, u"1 2 -3 4"},
        {u"%.2f|%f|%.0f", {3.14159, 1.5, 2.5}, u"3.14|1.500000|2"},
        {u"%.3s", {u"abcdef"}, u"abc"},
        {u"%c%c", {65, 0x4E2D}, u"A\u4E2D"},
        {u"100%% done", {}, u"100% done"},
        // Mistakes in a template are shown, never followed.
        {u"%s and %s", {u"one"}, u"one and %s"},
        {u"%d", {u"text"}, u"%d"},
        {u"%s", {5}, u"%s"},
        {u"%n %p %q", {1, 2, 3}, u"%n %p %q"},
        {u"trailing %", {}, u"trailing %"},
        {u"%99999999999d", {1}, std::u16string_view()},  // width capped; checked below
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Utf16ToUtf8(row.templ));
        const std::u16string out = FormatPrintfText(row.templ, std::span<const PrintfArgument>(row.arguments));
        // A default-made view has a null data pointer, unlike a view of any literal, so it marks
        // the row whose length alone is checked.
        if (row.expected.data() == nullptr) {
            EXPECT_EQ(out.size(), 1024u);
            continue;
        }
        EXPECT_EQ(out, row.expected);
    }
}

}  // namespace
}  // namespace vn::app
