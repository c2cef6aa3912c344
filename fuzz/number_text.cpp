// Arbitrary bytes as a culture record and a text: the reader either finds no number or an Integer or a
// finite Real, and that number, written invariantly with the fewest digits and read back with the
// invariant culture, is the same number (a whole Real may come back as an Integer of equal value).
//
// Layout: byte 0 picks flags, bytes 1 to 4 the culture's separators, sign and native digits, byte 5
// the group sizes; the rest is the text, either raw UTF-16 (flag bit 0) or one byte per unit through
// an alphabet of the characters numbers are made of.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Builtins/String/NumberText.h"

namespace {

using namespace vn::scripting;

constexpr std::u16string_view kSeparators[] = {
    u"", u".", u",", u"'", u" ", u"\u00A0", u"\u202F", u"\u066B", u"\u066C", u",,", u".,", u"e", u"-", u"0",
};
constexpr std::u16string_view kSigns[] = {u"", u"-", u"\u200F-", u"\u2212", u"--", u"(", u"\u200E\u2212", u"1"};
constexpr std::u16string_view kNativeDigits[] = {
    u"",
    u"\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D\u096E\u096F",  // Devanagari
    u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669",  // Arabic-Indic
    u"0123456789",
    u"9876543210",  // a record that maps ASCII digits to other values: ASCII wins
    u"\u0966\u0967",
};
constexpr char16_t kAlphabet[] = {
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0', u'1', u'9', u'.', u',', u'\'',
    u' ', u'-', u'+', u'e', u'E', u'\t', u'\u00A0', u'\u202F', u'\u2212', u'\u3000', u'\u0966', u'\u0967',
    u'\u0969', u'\u0660', u'\u0665', u'\u066B', u'\u066C', u'\u200F', u'x', u'\u2009', u'0', u'5',
};

template <typename Table>
auto Pick(const Table& table, std::uint8_t byte) {
    return table[byte % std::size(table)];
}

[[noreturn]] void Fail(const char* what, std::u16string_view text, const std::string& detail) {
    const std::string utf8 = vn::base::Utf16ToUtf8(text);
    std::fprintf(stderr, "number_text: %s\n--- text ---\n%s\n--- %s\n", what, utf8.c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const std::uint8_t flags = data[0];
    CultureNumberFormat format;
    format.decimalSeparator = Pick(kSeparators, data[1]);
    format.groupSeparator = Pick(kSeparators, data[2]);
    format.negativeSign = Pick(kSigns, data[3]);
    format.nativeDigits = Pick(kNativeDigits, data[4]);
    format.groupSizes.clear();
    for (unsigned count = data[5] % 5, bits = data[5] / 5; count > 0; --count, bits /= 3)
        format.groupSizes.push_back((bits % 3) + (flags >> 4) % 3);  // sizes 0 to 4
    format.repeatLastGroup = (flags & 2) != 0;

    std::u16string text;
    if (flags & 1) {
        for (std::size_t i = 6; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (std::size_t i = 6; i < size; ++i) text.push_back(Pick(kAlphabet, data[i]));
    }

    const std::optional<Value> number = ParseLenientNumber(text, format);
    if (!number) return 0;
    if (number->IsReal() && !std::isfinite(number->AsReal())) Fail("read a Real that is not finite", text, "");
    if (!number->IsInteger() && !number->IsReal()) Fail("read something else than a number", text, "");

    const std::string written = FormatInvariantNumber(*number, -1);
    if (written.empty() || written.size() > 512) Fail("no invariant form", text, written);
    const std::optional<Value> again =
        ParseLenientNumber(std::u16string(written.begin(), written.end()), MakeInvariantNumberFormat());
    if (!again || !ValuesEqual(*again, *number)) Fail("the invariant form reads back as another number", text, written);
    if (number->IsInteger() && !(*again == *number)) Fail("an Integer came back as something else", text, written);
    for (int decimals = 0; decimals <= 15; decimals += 5)
        if (FormatInvariantNumber(*number, decimals).empty()) Fail("no fixed form", text, std::to_string(decimals));
    return 0;
}
