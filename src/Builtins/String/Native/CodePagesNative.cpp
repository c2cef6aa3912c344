// The native build's stand-in for the system's code pages: Windows-1252 alone, converted as the system
// converts it (its five undefined bytes map to the C1 controls of the same value, in both modes).
#include "Builtins/String/CodePages.h"
#include "Builtins/String/StrictUtf8.h"

namespace vn::scripting {
namespace {

// Text for bytes 0x80 to 0x9F, indexed by the byte minus 0x80. ConvertTextToCodePage searches the
// same table backwards, so its entries must stay distinct and in byte order.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsValidCodePage(std::uint32_t codePage) { return codePage == kWesternCodePage; }

bool IsCodePageLeadByte(std::uint32_t, std::uint8_t) { return false; }

std::optional<std::u16string> ConvertCodePageBytes(std::uint32_t codePage, std::string_view bytes,
                                                   CodePageStrictness) {
    // Empty input gives nothing here, whereas ConvertTextToCodePage turns empty text into empty
    // bytes.
    if (codePage != kWesternCodePage || bytes.empty() || bytes.size() >= kMaxEightBitRun) return std::nullopt;
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast and miss
        // the table range.
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        text[i] = b >= 0x80 && b < 0xA0 ? kHighHalf[b - 0x80] : static_cast<char16_t>(b);
    }
    return text;
}

std::optional<std::string> ConvertTextToCodePage(std::uint32_t codePage, std::u16string_view text) {
    if (codePage != kWesternCodePage || text.size() >= kMaxEightBitRun) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) {
        // In these two ranges the unit equals its byte. Units 0x80 to 0x9F go through the table
        // instead, so U+0081 is found but U+0080 is not.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        std::size_t i = 0;
        while (i < std::size(kHighHalf) && kHighHalf[i] != unit) ++i;
        // One unit without a byte fails the whole text, and that includes either half of a
        // surrogate pair.
        if (i == std::size(kHighHalf)) return std::nullopt;
        bytes.push_back(static_cast<char>(0x80 + i));
    }
    return bytes;
}

std::uint32_t GetSystemAnsiCodePage() { return kWesternCodePage; }

}  // namespace vn::scripting
