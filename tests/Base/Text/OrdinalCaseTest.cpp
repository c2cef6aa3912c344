#include <gtest/gtest.h>

#include <string_view>

#include "Base/Text/OrdinalCase.h"
#include "Base/Text/Utf.h"

namespace vn::base {
namespace {

// Rows both builds agree on: the system's table on Windows, the stand-in natively.
TEST(OrdinalCase, ComparesIgnoringSimpleCase) {
    const struct {
        std::u16string_view a;
        std::u16string_view b;
        bool equal;
    } kRows[] = {
        {u"", u"", true},
        {u"notepad.exe", u"NOTEPAD.EXE", true},
        {u"Notepad", u"Notepad ", false},
        {u"CabinetWClass", u"cabinetwclass", true},
        {u"caf\u00e9", u"CAF\u00c9", true},
        {u"\u0430\u0431\u0432", u"\u0410\u0411\u0412", true},  // Cyrillic
        {u"\u03b1\u03b2", u"\u0391\u0392", true},              // Greek
        {u"\u0101", u"\u0100", true},                          // Latin Extended-A
        {u"a", u"b", false},
        {u"ss", u"\u00df", false},  // ordinal: no expansion of sharp s
        {u"\U0001F600", u"\U0001F600", true},
        {u"\U0001F600", u"\U0001F601", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Utf16ToUtf8(row.a) + " / " + Utf16ToUtf8(row.b));
        EXPECT_EQ(EqualsOrdinalIgnoreCase(row.a, row.b), row.equal);
        EXPECT_EQ(EqualsOrdinalIgnoreCase(row.b, row.a), row.equal);
    }
}

}  // namespace
}  // namespace vn::base
