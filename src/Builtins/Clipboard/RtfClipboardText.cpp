#include "Builtins/Clipboard/RtfClipboardText.h"

#include <cstdint>
#include <limits>

#include "Builtins/String/CodePages.h"
#include "Builtins/String/RichTextToPlainText.h"

namespace vn::scripting {
namespace {

// "\\u", an optional "-", the digits of the signed 16-bit value, "?".
std::size_t EscapedLength(char16_t unit) {
    const auto value = static_cast<std::int16_t>(unit);
    std::int32_t magnitude = value < 0 ? -static_cast<std::int32_t>(value) : value;
    std::size_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return 3 + (value < 0 ? 1 : 0) + digits;
}

}  // namespace

std::string EscapeRtfNonAscii(std::u16string_view document) {
    // Two passes: the exact length first, so a 16 M-unit document is written into one allocation.
    std::size_t length = 0;
    for (const char16_t unit : document) length += unit < 0x80 ? 1 : EscapedLength(unit);
    std::string out(length, '\0');
    char* at = out.data();
    for (const char16_t unit : document) {
        if (unit < 0x80) {
            *at++ = static_cast<char>(unit);
            continue;
        }
        // The RTF default of one fallback character applies: no \uc is written.
        const auto value = static_cast<std::int16_t>(unit);
        std::int32_t magnitude = value < 0 ? -static_cast<std::int32_t>(value) : value;
        *at++ = '\\';
        *at++ = 'u';
        if (value < 0) *at++ = '-';
        char digits[5];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) *at++ = digits[--count];
        *at++ = '?';
    }
    return out;
}

std::u16string DecodeRtfBytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
    const std::uint32_t codePage = FindRtfAnsiCodePage(bytes);
    return ConvertCodePageBytes(codePage, bytes, CodePageStrictness::Lenient).value_or(std::u16string());
}

}  // namespace vn::scripting
