/*
 * Checks the table of HTML entity names and the lookup over it. The first test walks the rows for
 * order, length, characters and a valid code point, then looks each name up again, so the table
 * and FindHtmlEntity must agree. The second uses fixed pairs, which catch a wrong code point that
 * the walk would accept, and names that must not be found.
 */
#include "Builtins/String/HtmlEntityTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {
namespace {

// Widens char by char, which is right only for ASCII; the walk below checks the names for that.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(HtmlEntityTable, HoldsTheNamesInCodeUnitOrder) {
    const auto table = HtmlEntityTable();
    ASSERT_EQ(table.size(), 253u);
    EXPECT_EQ(table.front().name, "AElig");
    EXPECT_EQ(table.back().name, "zwnj");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const HtmlEntity& row = table[i];
        SCOPED_TRACE(std::string(row.name));
        if (i > 0) {
            // Strictly less, so a duplicate name fails too. Capitals sort before small letters,
            // hence "AElig" first and "zwnj" last.
            EXPECT_LT(table[i - 1].name, row.name);
        }
        EXPECT_GE(row.name.size(), 2u);
        EXPECT_LE(row.name.size(), 8u);
        // Holds in both directions: thetasym has 8 characters and no other name does.
        EXPECT_EQ(row.name.size() == 8, row.name == "thetasym");
        for (const char c : row.name)
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        EXPECT_TRUE(row.codePoint > 0 && row.codePoint <= 0x10FFFF &&
                    (row.codePoint < 0xD800 || row.codePoint > 0xDFFF));
        EXPECT_EQ(FindHtmlEntity(Widen(row.name)), row.codePoint);
    }
}

TEST(HtmlEntityTable, FindsTheTellingRowsExactlyAndCaseSensitively) {
    const struct {
        std::u16string_view name;
        std::optional<char32_t> codePoint;
    } kCases[] = {
        {u"amp", 0x0026},    {u"lt", 0x003C},     {u"gt", 0x003E},      {u"quot", 0x0022},
        {u"apos", 0x0027},   {u"nbsp", 0x00A0},   {u"euro", 0x20AC},    {u"thetasym", 0x03D1},
        {u"lang", 0x27E8},   {u"rang", 0x27E9},   {u"AElig", 0x00C6},   {u"zwnj", 0x200C},
        {u"eacute", 0x00E9}, {u"Eacute", 0x00C9}, {u"yuml", 0x00FF},    {u"Yuml", 0x0178},
        {u"sup", 0x2283},    {u"sup1", 0x00B9},   {u"supe", 0x2287},    {u"sigmaf", 0x03C2},
        {u"Prime", 0x2033},  {u"prime", 0x2032},  {u"fnof", 0x0192},    {u"there4", 0x2234},
        {u"EACUTE", std::nullopt}, {u"Amp", std::nullopt},     {u"am", std::nullopt},
        {u"ampx", std::nullopt},   {u"", std::nullopt},        {u"thetasymx", std::nullopt},
        {u"\u00E9", std::nullopt}, {u"a\x16D" u"p", std::nullopt},  // U+016D cut to a byte would be "m"
    };
    for (const auto& row : kCases) {
        // Cuts each unit to a char, so names outside ASCII look wrong in the trace; the lookup
        // gets the full name.
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
        EXPECT_EQ(FindHtmlEntity(row.name), row.codePoint);
    }
}

}  // namespace
}  // namespace vn::scripting
