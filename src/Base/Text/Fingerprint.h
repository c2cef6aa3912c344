#pragma once
// The fingerprint a translation keeps of the English text it was made from, so that a later change of
// the English is caught at build time instead of leaving an old translation in place.
// Pure and constexpr: safe anywhere.
#include <cstdint>
#include <string_view>

namespace vn::base {

// FNV-1a (32-bit) over the UTF-8 form of a UTF-16 text; unpaired surrogates count as U+FFFD.
constexpr std::uint32_t Utf8Fingerprint(std::u16string_view text) noexcept {
    std::uint32_t hash = 2166136261u;
    const auto add = [&hash](std::uint32_t byte) { hash = (hash ^ byte) * 16777619u; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            add(c);
        } else if (c < 0x800) {
            add(0xC0 | (c >> 6));
            add(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            add(0xE0 | (c >> 12));
            add(0x80 | ((c >> 6) & 0x3F));
            add(0x80 | (c & 0x3F));
        } else {
            add(0xF0 | (c >> 18));
            add(0x80 | ((c >> 12) & 0x3F));
            add(0x80 | ((c >> 6) & 0x3F));
            add(0x80 | (c & 0x3F));
        }
    }
    return hash;
}

}  // namespace vn::base
