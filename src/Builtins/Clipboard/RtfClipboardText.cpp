#include "Builtins/Clipboard/RtfClipboardText.h"

#include <cstdint>
#include <limits>

#include "Builtins/String/CodePages.h"
#include "Builtins/String/RichTextToPlainText.h"

namespace vn::scripting {

std::string EscapeRtfNonAscii(std::u16string_view document) {
    std::string out;
    out.reserve(document.size());
    for (const char16_t unit : document) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        // The RTF default of one fallback character applies: no \uc is written.
        const auto value = static_cast<std::int16_t>(unit);
        char digits[8];
        int count = 0;
        std::int32_t magnitude = value < 0 ? -static_cast<std::int32_t>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        out += "\\u";
        if (value < 0) out.push_back('-');
        while (count > 0) out.push_back(digits[--count]);
        out.push_back('?');
    }
    return out;
}

std::u16string DecodeRtfBytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
    const std::uint32_t codePage = FindRtfAnsiCodePage(bytes);
    return ConvertCodePageBytes(codePage, bytes, CodePageStrictness::Lenient).value_or(std::u16string());
}

}  // namespace vn::scripting
