/*
 * Converts between plain text or raw bytes and their URL, HTML and Base64 spellings. UrlEncode,
 * HtmlEncode and Base64Encode first compute the exact result length, size the string once and then
 * write through an unchecked pointer, so each length function and its encoder must agree on every
 * unit. UrlDecode gathers escaped bytes and hands them to Utf8BytesToText, while DecodeHtmlText
 * walks the text and asks DecodeHtmlEntities at each "&", which picks the numeric or the named
 * reader. Both Base64 directions rest on one alphabet, from which the decoding table is built at
 * compile time. Nothing is kept between calls.
 */
#include "Builtins/String/TextCodecs.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Base/Text/Utf.h"
#include "Builtins/String/HtmlEntityTable.h"

namespace vn::scripting {
namespace {

constexpr char16_t kUpperHexDigits[] = u"0123456789ABCDEF";
constexpr char16_t kBase64Alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shared by UrlEncodedLength and UrlEncode, so the counted and the written length cannot drift
// apart. The byte is unsigned so that 0x80 and above compare as large values and fall outside the
// ranges.
constexpr bool IsUnreservedByte(unsigned char byte) noexcept {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// The digit's value, or -1 for any other unit (non-ASCII included).
constexpr int HexDigitValue(char16_t unit) noexcept {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

constexpr bool IsAsciiLetterOrDigit(char16_t unit) noexcept {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9');
}

// What Base64Decode makes of each ASCII unit: a data value 0..63 or one of these.
constexpr std::int8_t kNotBase64 = -1;
// The special values are all negative, so Base64Decode separates data from the rest with a single
// "value >= 0" test.
constexpr std::int8_t kSkipped = -2;
constexpr std::int8_t kPad = -3;

// The fill has to come first: a unit that no later line sets must read as kNotBase64, not as 0,
// which is the value of "A".
constexpr std::array<std::int8_t, 128> MakeBase64Values() {
    std::array<std::int8_t, 128> values{};
    values.fill(kNotBase64);
    for (int i = 0; i < 64; ++i) values[kBase64Alphabet[i]] = static_cast<std::int8_t>(i);
    values['-'] = 62;  // the URL-safe alphabet's two characters, accepted alongside "+" and "/"
    values['_'] = 63;
    values['\t'] = values['\n'] = values['\r'] = values[' '] = kSkipped;
    values['='] = kPad;
    return values;
}
constexpr std::array<std::int8_t, 128> kBase64Values = MakeBase64Values();

// The longest name run looked at after "&": one more than the longest name (thetasym), so a longer
// run is read far enough to be refused without scanning on through a long word.
constexpr std::size_t kNameScanLimit = 9;

// Splits a code point above U+FFFF into a surrogate pair: U+1F600 has offset 0xF600, which gives
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. The code point is not checked here.
void AppendCodePoint(std::u16string& text, char32_t codePoint) {
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
    } else {
        const char32_t offset = codePoint - 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
}

// Expects "&#" at ampersand, so the first index is at most text.size(). For "&#x41;" at 0 the
// digits start at 3, the value becomes 4 * 16 + 1 = 65, and the ";" at 5 gives length 6.
std::optional<HtmlCharacterReference> DecodeNumericReference(std::u16string_view text, std::size_t ampersand) noexcept {
    std::size_t i = ampersand + 2;  // after "&#"
    const bool hexadecimal = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hexadecimal) ++i;
    const std::uint32_t base = hexadecimal ? 16 : 10;
    const std::size_t firstDigit = i;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        // HexDigitValue also accepts letters, so the base test is what ends a decimal number at
        // "a" to "f".
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) break;
        // Stopping at the first step past U+10FFFF keeps the value far from overflow, however many
        // digits follow.
        value = value * base + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    // Refuses "&#;" and "&#x;", and tests for the end of the text before reading the unit that
    // must be ";".
    if (i == firstDigit || i == text.size() || text[i] != u';') return std::nullopt;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return HtmlCharacterReference{static_cast<char32_t>(value), i - ampersand + 1};
}

// For "&lt;" at 0 the name runs from 1 to 3, so the length is 3 - 0 + 1 = 4, with both "&" and ";"
// counted.
std::optional<HtmlCharacterReference> DecodeNamedReference(std::u16string_view text, std::size_t ampersand) noexcept {
    const std::size_t first = ampersand + 1;
    std::size_t end = first;
    while (end < text.size() && end - first < kNameScanLimit && IsAsciiLetterOrDigit(text[end])) ++end;
    if (end == first || end == text.size() || text[end] != u';') return std::nullopt;
    const std::optional<char32_t> codePoint = FindHtmlEntity(text.substr(first, end - first));
    if (!codePoint) return std::nullopt;
    return HtmlCharacterReference{*codePoint, end - ampersand + 1};
}

}  // namespace

// Appends rather than replaces, which lets UrlDecode call it once per run of escapes. Its reserved
// buffer is kept, because the move is taken only when the present capacity is too small.
void Utf8BytesToText(std::u16string& text, std::string_view bytes) {
    std::u16string converted = base::Utf8ToUtf16(bytes);
    // Taking the conversion whole saves a copy of a large result, unless the caller reserved room.
    if (text.empty() && text.capacity() < converted.size())
        text = std::move(converted);
    else
        text += converted;
}

std::uint64_t UrlEncodedLength(std::string_view bytes) noexcept {
    std::uint64_t length = 0;
    for (const char byte : bytes) length += IsUnreservedByte(static_cast<unsigned char>(byte)) ? 1 : 3;
    return length;
}

// "a b" is counted as 1 + 3 + 1 = 5 units, so the result starts as "%%%%%" and becomes "a%20b"
// with only the digits and the unreserved bytes written.
std::u16string UrlEncode(std::string_view bytes) {
    // Written through a pointer into the sized result: results run to millions of units.
    std::u16string encoded(UrlEncodedLength(bytes), u'%');
    char16_t* out = encoded.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreservedByte(byte)) {
            *out++ = byte;
        } else {
            ++out;  // the "%" is there already
            *out++ = kUpperHexDigits[byte >> 4];
            *out++ = kUpperHexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::u16string UrlDecode(std::u16string_view text) {
    std::u16string decoded;
    // An escape shrinks from three units to one byte, and UTF-8 never yields more UTF-16 units
    // than it has bytes, so this reservation is enough.
    decoded.reserve(text.size());
    std::string pending;
    std::size_t i = 0;
    while (i < text.size()) {
        // Both digits must lie inside the text. When they are missing or not hexadecimal, only the
        // "%" is copied and reading resumes one unit later, so "%%41" gives "%A".
        if (text[i] == u'%' && text.size() - i > 2) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                pending.push_back(static_cast<char>(high << 4 | low));
                i += 3;
                continue;
            }
        }
        // The gathered bytes come before this unit in the text, so they must be written out first
        // to keep the order.
        if (!pending.empty()) {
            Utf8BytesToText(decoded, pending);
            pending.clear();
        }
        decoded.push_back(text[i]);
        ++i;
    }
    // Text that ends in an escape still has bytes waiting here.
    Utf8BytesToText(decoded, pending);
    return decoded;
}

// Each count must equal the length of the escape HtmlEncode writes for that unit; a changed or
// added escape has to be changed in both, or the writing runs past the result or leaves zero units
// at its end.
std::uint64_t HtmlEncodedLength(std::u16string_view text) noexcept {
    std::uint64_t length = 0;
    for (const char16_t unit : text) {
        switch (unit) {
            case u'&': case u'\'': length += 5; break;
            case u'<': case u'>': length += 4; break;
            case u'"': length += 6; break;
            default: length += 1; break;
        }
    }
    return length;
}

std::u16string HtmlEncode(std::u16string_view text) {
    std::u16string encoded(HtmlEncodedLength(text), u'\0');
    char16_t* out = encoded.data();
    const auto put = [&out](std::u16string_view escape) { out = std::copy(escape.begin(), escape.end(), out); };
    for (const char16_t unit : text) {
        switch (unit) {
            case u'&': put(u"&amp;"); break;
            case u'<': put(u"&lt;"); break;
            case u'>': put(u"&gt;"); break;
            case u'"': put(u"&quot;"); break;
            case u'\'': put(u"&#39;"); break;
            default: *out++ = unit; break;
        }
    }
    return encoded;
}

std::optional<HtmlCharacterReference> DecodeHtmlEntities(std::u16string_view text, std::size_t position) noexcept {
    // The position is tested first so that the subtraction cannot wrap; an "&" as the last unit
    // has nothing after it to read.
    if (position >= text.size() || text[position] != u'&' || text.size() - position < 2) return std::nullopt;
    if (text[position + 1] == u'#') return DecodeNumericReference(text, position);
    return DecodeNamedReference(text, position);
}

std::u16string DecodeHtmlText(std::u16string_view text) {
    // Every reference is at least as long as what it stands for, so the result never outgrows the text.
    std::u16string decoded;
    decoded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            if (const auto reference = DecodeHtmlEntities(text, i)) {
                AppendCodePoint(decoded, reference->codePoint);
                i += reference->length;
                continue;
            }
        }
        // After an "&" that starts no reference, only that one unit is passed over, so "&&lt;"
        // still gives "&<".
        decoded.push_back(text[i]);
        ++i;
    }
    return decoded;
}

// The single byte 0x41 forms the group 0x410000, whose top two sextets are both 16, "Q"; the
// result is "QQ==".
std::u16string Base64Encode(std::string_view bytes) {
    std::u16string encoded(Base64EncodedLength(bytes.size()), u'=');
    // Read as unsigned, since a sign-extended byte of 0x80 or more would spill into the other bits
    // of the group.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = encoded.data();
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const std::uint32_t group = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        *out++ = kBase64Alphabet[group >> 18];
        *out++ = kBase64Alphabet[(group >> 12) & 0x3F];
        *out++ = kBase64Alphabet[(group >> 6) & 0x3F];
        *out++ = kBase64Alphabet[group & 0x3F];
    }
    // The "=" the result was filled with stays after the last one or two bytes' characters.
    const std::size_t left = bytes.size() - whole;
    if (left > 0) {
        const std::uint32_t group = std::uint32_t{in[whole]} << 16 | (left == 2 ? std::uint32_t{in[whole + 1]} << 8 : 0);
        *out++ = kBase64Alphabet[group >> 18];
        *out++ = kBase64Alphabet[(group >> 12) & 0x3F];
        if (left == 2) *out++ = kBase64Alphabet[(group >> 6) & 0x3F];
    }
    return encoded;
}

std::optional<std::string> Base64Decode(std::u16string_view text) {
    // Written through a pointer into a result sized for the most the text can hold, cut to length at
    // the end: results run to millions of bytes.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    char* out = bytes.data();
    std::uint32_t accumulator = 0;
    std::size_t dataCount = 0;
    std::size_t padCount = 0;
    for (const char16_t unit : text) {
        // The table has 128 entries, so the range test must come before the lookup.
        const std::int8_t value = unit < 128 ? kBase64Values[unit] : kNotBase64;
        if (value >= 0) {
            if (padCount > 0) return std::nullopt;
            accumulator = accumulator << 6 | static_cast<std::uint32_t>(value);
            if (++dataCount % 4 == 0) {
                out[0] = static_cast<char>(accumulator >> 16);
                out[1] = static_cast<char>(accumulator >> 8);
                out[2] = static_cast<char>(accumulator);
                out += 3;
                accumulator = 0;
            }
        } else if (value == kPad) {
            ++padCount;
        } else if (value == kNotBase64) {
            return std::nullopt;
        }
    }
    // One leftover character carries 6 bits, too few for a byte. Empty or all-blank text passes
    // these checks and gives an empty string, not nothing.
    const std::size_t left = dataCount % 4;
    if (left == 1) return std::nullopt;
    // "QQ==" passes with 2 + 2 = 4 and "QQ=" fails with 3; the separate limit of two refuses
    // "QUJD====", where 4 + 4 is also a multiple of 4.
    if (padCount > 0 && (padCount > 2 || (dataCount + padCount) % 4 != 0)) return std::nullopt;
    // For "QQ==" the accumulator holds 16 * 64 + 16 = 0x410, and dropping the low 4 bits gives
    // back 0x41.
    if (left == 2) {
        *out++ = static_cast<char>(accumulator >> 4);  // the top 8 of 12 bits
    } else if (left == 3) {
        *out++ = static_cast<char>(accumulator >> 10);  // the top 16 of 18 bits
        *out++ = static_cast<char>(accumulator >> 2);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

}  // namespace vn::scripting
