#pragma once
// The checks a documentation translation file (src/Resources/Strings/Docs/<culture>.def) must pass to
// build. Each line is VN_DOC_TRANSLATION(id, fingerprint, "text"), by ascending id: the id is a
// documentation id in use, the text is not empty and fits the editor, and the fingerprint is the
// 32-bit FNV-1a of the English text's UTF-8 at the time it was translated, so a changed English
// text fails the build until its translations are dropped or redone.
#include <cstdint>
#include <span>
#include <string_view>

#include "Scripting/Documentation/DocumentationTexts.h"

namespace vn::scripting::documentation {

struct Translation {
    std::uint32_t id;
    std::uint32_t fingerprint;
    std::u16string_view text;
};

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

constexpr bool IdsInUse(std::span<const Translation> rows) {
    for (const Translation& row : rows)
        if (EnglishTextAt(row.id).empty()) return false;
    return true;
}

constexpr bool IdsAscendOnce(std::span<const Translation> rows) {
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1].id >= rows[i].id) return false;
    return true;
}

constexpr bool TextsFit(std::span<const Translation> rows) {
    for (const Translation& row : rows)
        if (!builtin_doc::TextFits(row.text)) return false;
    return true;
}

constexpr bool FingerprintsCurrent(std::span<const Translation> rows) {
    for (const Translation& row : rows)
        if (row.fingerprint != Utf8Fingerprint(EnglishTextAt(row.id))) return false;
    return true;
}

}  // namespace vn::scripting::documentation

// A file's rows follow one empty row (an array cannot be empty), which the checks skip.
#define VN_DOC_TRANSLATION(id, fingerprint, text) {id, fingerprint, u"" text},
#define VN_CHECK_DOC_TRANSLATIONS(rows, culture)                                                              \
    static_assert(::vn::scripting::documentation::IdsInUse(std::span(rows).subspan(1)),                       \
                  culture ": a translation's id is no documentation id in use");                              \
    static_assert(::vn::scripting::documentation::IdsAscendOnce(std::span(rows).subspan(1)),                  \
                  culture ": translation ids must ascend, each id once");                                     \
    static_assert(::vn::scripting::documentation::TextsFit(std::span(rows).subspan(1)),                       \
                  culture ": a translation is empty or longer than 2,047 UTF-16 units");                      \
    static_assert(::vn::scripting::documentation::FingerprintsCurrent(std::span(rows).subspan(1)),            \
                  culture ": a translation's fingerprint is stale: its English text changed; drop or redo it")
