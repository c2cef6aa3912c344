// How the translation checks read a text's inserts: positional inserts, printf specifiers (with flags,
// widths and "%%"), line breaks and & keys ("&&" is a literal &, "& " is prose).
#include <gtest/gtest.h>

#include "Base/Strings/TranslationChecks.h"

namespace vn::base::translation {
namespace {

TEST(TranslationChecks, ReadTheInsertsOfAText) {
    const struct {
        std::u16string_view text;
        // Bit n of positional stands for %n, so %1, %2 and %9 together give 0b1000000110. A
        // repeated insert could not show up in such a mask.
        unsigned positional, lineBreaks, accessKeys;
    } kRows[] = {
        {u"%1: %2 of %9", 0b1000000110, 0, 0},
        {u"100%% sure, %1", 0b10, 0, 0},
        {u"%%1 is no insert", 0, 0, 0},
        {u"Time & language", 0, 0, 0},
        {u"&Open\nSave && close", 0, 1, 1},
        {u"%s\n\n%ls", 0, 2, 0},
    };
    // In "%%1" the two percent signs pair up first, which leaves a plain 1 and no bit set.
    for (const auto& row : kRows) {
        const Inserts inserts = InsertsOf(row.text);
        EXPECT_EQ(inserts.positional, row.positional) << row.positional;
        EXPECT_EQ(inserts.lineBreaks, row.lineBreaks) << row.positional;
        EXPECT_EQ(inserts.accessKeys, row.accessKeys) << row.positional;
    }
}

// Printf arguments are taken by position, so a translation that swaps %s and %d would read each
// with the wrong type. The words around the specifiers may change, but their order, number, flags,
// width, precision and length prefix must not.
TEST(TranslationChecks, ComparePrintfSpecifiersInOrder) {
    EXPECT_TRUE(SamePrintfSpecifiers(u"expected %d, got %d", u"%d erwartet, %d erhalten"));
    EXPECT_TRUE(SamePrintfSpecifiers(u"%-8.3ls at 50%%", u"%-8.3ls : 50 %%"));
    EXPECT_FALSE(SamePrintfSpecifiers(u"%-8.3ls at 50%%", u"50%% : %-8.3ls")) << "%% counts in the order too";
    EXPECT_TRUE(SamePrintfSpecifiers(u"%1 of %2", u"%2 / %1")) << "positional inserts are not printf specifiers";
    EXPECT_FALSE(SamePrintfSpecifiers(u"%s: %d", u"%d: %s"));
    EXPECT_FALSE(SamePrintfSpecifiers(u"%s", u"%ls"));
    EXPECT_FALSE(SamePrintfSpecifiers(u"%s", u"%s %s"));
    EXPECT_FALSE(SamePrintfSpecifiers(u"%u%%", u"%u"));
}

}  // namespace
}  // namespace vn::base::translation
