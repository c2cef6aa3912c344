// Arbitrary bytes through the three decoders of the String codecs, read two at a time as UTF-16 units
// (any text, lone surrogates included) and read as UTF-8 (so that ASCII seeds reach "%" and "&"
// directly): none may read out of bounds or grow the text, and every HTML reference taken must lie
// inside it. Each encoder's output must come back unchanged through its decoder: the well-formed text
// of the UTF-8 reading through URL and HTML, the units through HTML, the bytes themselves through Base64.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Builtins/String/TextCodecs.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "text codecs: %s\n--- input (%zu bytes) ---\n", what, input.size());
    for (const char byte : input) std::fprintf(stderr, "%02X ", static_cast<unsigned char>(byte));
    std::fprintf(stderr, "\n");
    std::abort();
}

void CheckDecoders(std::u16string_view text, std::string_view input) {
    if (UrlDecode(text).size() > text.size()) Fail("UrlDecode grew the text", input);
    if (DecodeHtmlText(text).size() > text.size()) Fail("DecodeHtmlText grew the text", input);
    if (const std::optional<std::string> bytes = Base64Decode(text); bytes && bytes->size() > text.size() / 4 * 3 + 2)
        Fail("Base64Decode gave more bytes than its characters hold", input);

    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') continue;
        const auto reference = DecodeHtmlEntities(text, i);
        if (!reference) continue;
        const char32_t cp = reference->codePoint;
        if (reference->length < 4 || reference->length > text.size() - i || text[i + reference->length - 1] != u';')
            Fail("a reference reaches outside its text or does not end in ';'", input);
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("a reference gave no character", input);
    }
}

void CheckRoundTrips(std::u16string_view unitsText, std::u16string_view text, std::string_view input) {
    // Well-formed text (the UTF-8 reading never makes a lone surrogate) survives the URL codec, which
    // works on its UTF-8 form.
    if (UrlDecode(UrlEncode(vn::base::Utf16ToUtf8(text))) != text) Fail("URL decode of encode differs", input);
    // The HTML codec works on units, so any text survives, lone surrogates included.
    if (DecodeHtmlText(HtmlEncode(text)) != text) Fail("HTML decode of encode differs (UTF-8 reading)", input);
    if (DecodeHtmlText(HtmlEncode(unitsText)) != unitsText) Fail("HTML decode of encode differs (units)", input);
    if (Base64Decode(Base64Encode(input)) != std::optional<std::string>(input))
        Fail("Base64 decode of encode differs", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);  // little-endian, as on Windows
    const std::u16string text = vn::base::Utf8ToUtf16(input);
    CheckDecoders(units, input);
    CheckDecoders(text, input);
    CheckRoundTrips(units, text, input);
    return 0;
}
