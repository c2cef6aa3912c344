// RTF and HTML turned into their plain text: tables of the readers' edge cases.
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/String/RichTextToPlainText.h"

namespace vn::scripting {
namespace {

// Both tables use this row. The input is a plain pointer, so it ends at its first null character
// and cannot hold one inside.
struct Row {
    const char16_t* input;
    std::u16string expected;
};

TEST(RtfToPlainText, ReadsTheTable) {
    const Row rows[] = {
        {u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}Body}",
         u"Body"},
        {u"{\\rtf1{\\*\\generator x;}a}", u"a"},
        {u"{\\rtf1 a}after", u"aafter"},
        {u"\\u8364?", u"\u20AC"},
        {u"\\uc0\\u8364 x", u"\u20ACx"},
        {u"\\uc2\\u8364??x", u"\u20ACx"},
        {u"\\u8364\\'80", u"\u20AC"},
        {u"\\u-3?", u"\uFFFD"},
        {u"\\u55357?\\u56832?", u"\U0001F600"},
        {u"a\\par b", u"a\r\nb"},
        {u"a\\tab b", u"a\tb"},
        {u"\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote", u"\u2014\u2013\u2022\u2018\u2019\u201C\u201D"},
        {u"\\'e9", u"\u00E9"},
        {u"\\'zz", u"zz"},
        {u"\\'8", u"8"},
        {u"a\\", u"a"},
        {u"\\{\\}\\\\\\~\\_", u"{}\\\u00A0-"},
        {u"a\\\nb", u"a\r\nb"},
        {u"a\r\nb", u"ab"},
        {u"}}a{{b", u"ab"},
        {u"{\\*\\unknown x}y", u"y"},
        {u"\\par0 x\\b1 y", u"\r\nxy"},
        {u"\\uc9\\u65 abcdefghijk", u"Aijk"},
        {u"\\u65-x", u"Ax"},  // the fallback is the "-"
        {u"\\-\\:\\|a", u"a"},
        {u"\\PAR a", u"a"},  // control words are case-sensitive
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.input));
        EXPECT_EQ(RtfToPlainText(row.input), row.expected);
    }
}

TEST(RtfToPlainText, DeepNestingKeepsTheOuterState) {
    // 300 and 10,000 groups deep, then closed: the skip of the outer destination ends with its group.
    for (const int depth : {300, 10'000}) {
        SCOPED_TRACE(depth);
        // The document has the form {\fonttbl {{x}}y}z. The y stands after the inner groups have
        // closed but still inside the font table, so it shows that closing an inner group does not
        // end the skip; only z may come out.
        std::u16string document = u"{\\fonttbl ";
        document.append(depth, u'{');
        document += u"x";
        document.append(depth, u'}');
        document += u"y}z";
        EXPECT_EQ(RtfToPlainText(document), u"z");
        // The same depth without a skipped destination: text inside the innermost group and text
        // after the last closing brace both have to survive.
        std::u16string open(depth, u'{');
        EXPECT_EQ(RtfToPlainText(open + u"a" + std::u16string(depth, u'}') + u"b"), u"ab");
    }
}

TEST(FindRtfAnsiCodePage, WindowDigitsAndFallback) {
    EXPECT_EQ(FindRtfAnsiCodePage(u"{\\rtf1\\ansi\\ansicpg1252 x}"), 1252u);
    EXPECT_EQ(FindRtfAnsiCodePage(u"{\\rtf1 x}"), 1252u);
    // A page of zero, a word without digits and a number that names no installed page end in the
    // same fallback as a document without the word.
    EXPECT_EQ(FindRtfAnsiCodePage(u"\\ansicpg0"), 1252u);
    EXPECT_EQ(FindRtfAnsiCodePage(u"\\ansicpg"), 1252u);
    EXPECT_EQ(FindRtfAnsiCodePage(u"\\ansicpg99999999"), 1252u);  // six digits at most, not installed
    // This call takes the document as bytes; the others pass UTF-16.
    EXPECT_EQ(FindRtfAnsiCodePage(std::string_view("{\\rtf1\\ansicpg1252}")), 1252u);
    // The word is 12 units long, so it fills positions 4090 to 4101.
    std::u16string late(4090, u' ');
    late += u"\\ansicpg1252";  // starts inside the window but does not end there
    EXPECT_EQ(FindRtfAnsiCodePage(late), 1252u);
}

TEST(HtmlToPlainText, ReadsTheTable) {
    // A break or tab comes from the closing tag, and a break is left out while nothing has been
    // written, so "</p>x" gives just x. Runs of white space shrink to one space, but a no-break
    // space is kept. A tag, comment or script that never closes swallows the rest of the text. In
    // "<!--->x-->y" the dashes that open the comment do not count towards its end, so x is still
    // inside it.
    const Row rows[] = {
        {u"<p>one</p><p>two</p>", u"one\r\ntwo\r\n"},
        {u"a<br>b", u"a\r\nb"},
        {u"a<br/>b</br>c", u"a\r\nb\r\nc"},
        {u"<td>a</td><td>b</td>", u"a\tb\t"},
        {u"  a   b  ", u"a b"},
        {u"a <!-- c --> b", u"a b"},
        {u"<script>x</script>y", u"y"},
        {u"<STYLE>p{}</Style>z", u"z"},
        {u"<script>x", u""},
        {u"x &amp; y", u"x & y"},
        {u"a&b", u"a&b"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"a<b", u"a"},
        {u"a<!-- b", u"a"},
        {u"a<", u"a"},
        {u"a</p> b", u"a\r\nb"},
        {u"<H1>T</H1>x", u"T\r\nx"},
        {u"</p>x", u"x"},
        {u"<div \n class='a'>x</div >", u"x\r\n"},
        {u"a\t\r\n\u00A0b", u"a \u00A0b"},
        {u"<!--->x-->y", u"y"},
        {u"a<BR>b<\u0130MG>c", u"a\r\nbc"},  // names fold A-Z only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.input));
        EXPECT_EQ(HtmlToPlainText(row.input), row.expected);
    }
}

}  // namespace
}  // namespace vn::scripting
