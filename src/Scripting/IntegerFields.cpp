/*
 * One left-to-right pass copies the template and expands fields by looking one unit ahead; the
 * length limit is applied once, to the finished text.
 */
#include "Scripting/IntegerFields.h"

#include <charconv>

namespace vn::scripting {

std::u16string FormatIntegerFields(std::u16string_view templateText, std::span<const int> values,
                                   std::size_t maxChars) {
    std::u16string out;
    out.reserve(templateText.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        const char16_t c = templateText[i];
        const char16_t field = i + 1 < templateText.size() ? templateText[i + 1] : u'\0';
        if (c == u'%' && field == u'%') {
            out.push_back(u'%');
            ++i;
        } else if (c == u'%' && (field == u'd' || field == u'i') && next < values.size()) {
            char digits[12];  // "-2147483648"
            // The longest int fits, so the conversion cannot fail; to_chars writes no terminator,
            // hence the explicit end.
            const auto end = std::to_chars(digits, digits + sizeof digits, values[next++]).ptr;
            out.append(digits, end);
            ++i;
        } else {
            out.push_back(c);
        }
    }
    if (out.size() > maxChars) {
        std::size_t size = maxChars;
        // With maxChars 5 and a high surrogate at index 4, only 4 units are kept.
        if (size > 0 && out[size - 1] >= 0xD800 && out[size - 1] <= 0xDBFF) --size;
        out.resize(size);
    }
    return out;
}

}  // namespace vn::scripting
