#pragma once
// The URL, HTML and Base64 codecs behind the String builtins StringUrlEncode ... StringBase64Decode.
// Script text is UTF-16; the byte-level codecs work on its UTF-8 form, and every decoder reads the
// bytes it rebuilds as UTF-8. Decoders are lenient: what they cannot read stays as written (URL,
// HTML) or gives nothing (Base64); none of them fails. DecodeHtmlEntities also serves the clipboard's
// HTML-to-plain-text conversion, at every "&".
//
// Byte runs are std::string (any bytes, UTF-8 or not). Lengths that guard the result limit are counted
// in 64 bits so that no input can wrap them.
//
// Thread: any. Pure functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/String/StringLimits.h"

namespace vn::scripting {

// Appends the UTF-8 decoding of the bytes; each maximal ill-formed sequence becomes one U+FFFD. An
// empty run, or one longer than 2,147,483,647 bytes, appends nothing.
void Utf8BytesToText(std::u16string& text, std::string_view bytes);

// The 66 unreserved bytes (A-Z, a-z, 0-9, "-", ".", "_", "~") count 1, every other byte 3 ("%XX").
std::uint64_t UrlEncodedLength(std::string_view bytes) noexcept;
// Unreserved bytes as themselves, every other byte as "%" and two capital hexadecimal digits; a space
// is "%20", never "+".
std::u16string UrlEncode(std::string_view bytes);
// Runs of "%XX" escapes are gathered and read together as UTF-8, so a character spelled by several
// escapes comes out whole; every other unit, "+" and a "%" without two hexadecimal digits after it
// included, passes through unchanged.
std::u16string UrlDecode(std::u16string_view text);

// "&" and "'" count 5, "<" and ">" 4, the double quote 6, every other unit 1.
std::uint64_t HtmlEncodedLength(std::u16string_view text) noexcept;
// "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" for the five characters that matter in element text and
// quoted attribute values; every other unit is copied.
std::u16string HtmlEncode(std::u16string_view text);

struct HtmlCharacterReference {
    char32_t codePoint;  // 1 to U+D7FF or U+E000 to U+10FFFF
    std::size_t length;  // code units from the "&" through the ";"
};
// Reads the reference at position (an "&"): "&#<decimal>;", "&#x<hex>;" ("x" or "X"), or "&<name>;" with
// a name of HtmlEntityTable. Nothing when no complete, valid reference starts there (no ";", no digit,
// an unknown or miscased name, a value of 0, a surrogate or above U+10FFFF).
std::optional<HtmlCharacterReference> DecodeHtmlEntities(std::u16string_view text, std::size_t position) noexcept;
// Replaces every reference that DecodeHtmlEntities reads, in one pass ("&amp;lt;" gives "&lt;"); an "&"
// that starts none stays, and so does everything else.
std::u16string DecodeHtmlText(std::u16string_view text);

// 4 * ceil(byteCount / 3): the length of Base64Encode's result.
constexpr std::uint64_t Base64EncodedLength(std::uint64_t byteCount) noexcept { return (byteCount + 2) / 3 * 4; }
// The standard alphabet (RFC 4648) with "=" padding and no line breaks.
std::u16string Base64Encode(std::string_view bytes);
// Reads the standard and the URL-safe alphabet, even mixed; tab, line feed, carriage return and space
// are skipped anywhere. Padding may be absent, but when present it must complete the last group
// exactly. Nothing when the text is not Base64 (another character, data after "=", a single character
// left over); the bits below the last whole byte are ignored.
std::optional<std::string> Base64Decode(std::u16string_view text);

}  // namespace vn::scripting
