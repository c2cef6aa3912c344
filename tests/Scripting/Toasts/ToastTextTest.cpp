// The toast's XML document (template, escaping, units XML cannot carry) and the balloon fields' cut.
#include <gtest/gtest.h>

#include "Scripting/Toasts/ToastText.h"

namespace vn::scripting {
namespace {

// Checks the XML builder against a whole expected document and the cutting function against the
// text it should keep. This helper puts its arguments into the fixed markup without escaping them,
// so each row spells out the escaped form itself. Lengths count UTF-16 units, so a character above
// U+FFFF takes two.
std::u16string Document(std::u16string_view first, std::u16string_view second) {
    return u"<toast><visual><binding template=\"ToastText02\"><text id=\"1\">" + std::u16string(first) +
           u"</text><text id=\"2\">" + std::u16string(second) + u"</text></binding></visual></toast>";
}

TEST(ToastText, TheDocumentCarriesBothTextsEscaped) {
    const struct {
        const char* name;
        // Views carry their length, which lets the controls row hold a zero unit in the middle; a
        // plain literal would end there.
        std::u16string_view title, message, escapedTitle, escapedMessage;
    } kRows[] = {
        {"empty", u"", u"", u"", u""},
        {"plain", u"Vantrel", u"Backup done", u"Vantrel", u"Backup done"},
        {"markup", u"<b>&", u"a \"quoted\" 'word' > 2", u"&lt;b&gt;&amp;", u"a &quot;quoted&quot; &apos;word&apos; &gt; 2"},
        {"an entity stays text", u"&amp;", u"]]>", u"&amp;amp;", u"]]&gt;"},
        {"tab and line breaks kept", u"a\tb", u"one\r\ntwo", u"a\tb", u"one\r\ntwo"},
        {"controls replaced", std::u16string_view(u"a\0b\x1B", 4), u"\x7F\x0B", u"a\uFFFDb\uFFFD", u"\x7F\uFFFD"},
        {"a pair kept, lone halves replaced", u"\xD83D\xDE00", u"\xDE00x\xD83D", u"\xD83D\xDE00", u"\uFFFD" u"x\uFFFD"},
        {"noncharacters replaced", u"\uFFFE", u"\uFFFF\uFFFD", u"\uFFFD", u"\uFFFD\uFFFD"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuildToastText02Xml(row.title, row.message), Document(row.escapedTitle, row.escapedMessage));
    }
}

TEST(ToastText, ALongTextKeepsEveryUnit) {
    // The builder must not shorten anything; length limits are left to CutToUnits.
    const std::u16string longText(5000, u'x');
    EXPECT_EQ(BuildToastText02Xml(longText, longText), Document(longText, longText));
}

TEST(ToastText, CutsBetweenCodePoints) {
    const struct {
        std::u16string_view text;
        // An upper limit, not a target: with 3, "ab" plus a surrogate pair keeps 2 units, since a
        // third would split the pair. A high half followed by "c" is no pair, so there all 3 stay.
        std::size_t maxUnits;
        std::u16string_view kept;
    } kRows[] = {
        {u"abc", 5, u"abc"},
        {u"abc", 3, u"abc"},
        {u"abcd", 3, u"abc"},
        {u"ab\xD83D\xDE00", 3, u"ab"},
        {u"ab\xD83D\xDE00", 4, u"ab\xD83D\xDE00"},
        {u"a\xD83D\xDE00" u"b", 3, u"a\xD83D\xDE00"},
        {u"ab\xD83D" u"c", 3, u"ab\xD83D"},
        {u"\xD83D\xDE00", 1, u""},
        {u"abc", 0, u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.text.size() << " units, at most " << row.maxUnits);
        EXPECT_EQ(CutToUnits(row.text, row.maxUnits), row.kept);
    }
}

}  // namespace
}  // namespace vn::scripting
