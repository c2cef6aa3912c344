/*
 * Checks the expansion of message templates with numbered inserts and percent escapes, through two
 * overloads. The one taking owned strings leaves the template untouched when the list is empty,
 * while the one taking borrowed pointers expands it regardless.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Base/Text/MessageFormat.h"

namespace vn::base {
namespace {

// An insert number takes at most two digits, so "%123" is insert 12 followed by a literal 3. An
// insert that is beyond the list, or whose "!" format is not closed, stays in the text as written.
TEST(FormatMessageText, FillsInsertsAndEscapes) {
    const struct {
        std::u16string_view templ;
        std::vector<std::u16string> inserts;
        std::u16string_view expected;
    } kCases[] = {
        {u"%2 before %1", {u"one", u"two"}, u"two before one"},
        {u"%1%1", {u"x"}, u"xx"},
        {u"100%% sure", {u"x"}, u"100% sure"},
        {u"a%nb", {u"x"}, u"a\r\nb"},
        {u"a%tb%rc", {u"x"}, u"a\tb\rc"},
        {u"kept%0 dropped", {u"x"}, u"kept"},
        {u"%. %! %x", {u"x"}, u". ! x"},
        {u"%10 and %1", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"ten"}, u"ten and 1"},
        {u"%123", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"twelve"}, u"twelve3"},
        {u"%1!s! done", {u"it"}, u"it done"},
        {u"trailing %", {u"x"}, u"trailing "},
        {u"%3 beyond the list", {u"x"}, u"%3 beyond the list"},
        {u"unclosed %1!s", {u"x"}, u"unclosed %1!s"},
        {u"no inserts %% kept", {}, u"no inserts %% kept"},
        {u"", {u"x"}, u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.templ.begin(), row.templ.end()));
        EXPECT_EQ(FormatMessageText(row.templ, std::span<const std::u16string>(row.inserts)), row.expected);
    }
}

TEST(FormatMessageText, BorrowedListIsFormattedEvenWhenEmpty) {
    // The array holds one null pointer; the explicit counts below pass it first as an empty list
    // and then as a list with one null insert, which adds no text.
    const char16_t* none[] = {nullptr};
    EXPECT_EQ(FormatMessageText(u"50%%", std::span<const char16_t* const>(none, 0)), u"50%");
    EXPECT_EQ(FormatMessageText(u"[%1]", std::span<const char16_t* const>(none, 1)), u"[]");
    const char16_t* two[] = {u"a", u"b"};
    EXPECT_EQ(FormatMessageText(u"%2%1", std::span<const char16_t* const>(two)), u"ba");
}

}  // namespace
}  // namespace vn::base
