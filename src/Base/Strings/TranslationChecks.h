#pragma once
// The checks a program-text translation file (src/Resources/Strings/<culture>.def) must pass to build.
// Each line is VN_TRANSLATION(Name, id, fingerprint, "text"), in the order of Strings.def. A file is
// either empty (the language falls back to English) or holds every English string once: the Name and
// its id agree, the text is not empty, the fingerprint is the FNV-1a of the English text it was made
// from (so a changed English text fails the build until its translations are redone), and the text
// keeps the English text's inserts: the same %1..%9 set in any order, the same printf specifiers in the
// same order, as many line breaks where the English has any (layouts split on them) and as many &
// keys (a letter marked for Alt).
// Pure and constexpr: evaluated by the compiler.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Base/Strings/EnglishStringRows.h"
#include "Base/Strings/StringId.h"
#include "Base/Text/Fingerprint.h"

namespace vn::base::translation {

struct Row {
    unsigned nameId = 0;  // the id the Name has in Strings.def
    unsigned id = 0;
    std::uint32_t fingerprint = 0;
    std::u16string_view text;
};

constexpr std::u16string_view EnglishOf(unsigned id) {
    for (const EnglishStringRow& row : kEnglishStringRows)
        if (row.id == id) return row.text;
    return {};
}

// The English text of rows[i]: found at once when the file keeps the English order, as it must.
constexpr std::u16string_view EnglishOfRow(std::span<const Row> rows, std::size_t i) {
    if (i < std::size(kEnglishStringRows) && kEnglishStringRows[i].id == rows[i].id) return kEnglishStringRows[i].text;
    return EnglishOf(rows[i].id);
}

// The inserts of a text, as the checks compare them.
struct Inserts {
    unsigned positional = 0;  // bit n for %n, n 1..9
    unsigned lineBreaks = 0;
    unsigned accessKeys = 0;  // "&x" for any x but white space and a second & ("&&" is a literal &)
};

// No space flag: "100% sure" is prose, not a specifier.
constexpr bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u'#' || c == u'0'; }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsConversion(char16_t c) { return std::u16string_view(u"diouxXsScCfFeEgGp").find(c) != std::u16string_view::npos; }
constexpr bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\x00A0'; }

// The printf specifier that starts at `at` (a '%' not followed by 1..9), with its flags, width,
// precision and length; empty when none starts there.
constexpr std::u16string_view PrintfSpecifierAt(std::u16string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == u'%') return text.substr(at, 2);
    while (i < text.size() && IsFlag(text[i])) ++i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == u'*')) ++i;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && (IsDigit(text[i]) || text[i] == u'*')) ++i;
    }
    while (i < text.size() && (text[i] == u'h' || text[i] == u'l' || text[i] == u'z' || text[i] == u'j' || text[i] == u't' ||
                               text[i] == u'L'))
        ++i;
    if (i < text.size() && IsConversion(text[i])) return text.substr(at, i + 1 - at);
    return {};
}

constexpr bool StartsPositional(std::u16string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at + 1] >= u'1' && text[at + 1] <= u'9';
}

constexpr Inserts InsertsOf(std::u16string_view text) {
    Inserts inserts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%' && StartsPositional(text, i)) {
            inserts.positional |= 1u << (text[i + 1] - u'0');
            ++i;
        } else if (c == u'%') {
            const std::u16string_view specifier = PrintfSpecifierAt(text, i);
            if (!specifier.empty()) i += specifier.size() - 1;
        } else if (c == u'\n') {
            ++inserts.lineBreaks;
        } else if (c == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                ++i;
            else if (i + 1 < text.size() && !IsWhiteSpace(text[i + 1]))
                ++inserts.accessKeys;
        }
    }
    return inserts;
}

// The printf specifiers of both texts, one by one, are the same.
constexpr bool SamePrintfSpecifiers(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (true) {
        std::u16string_view nextA;
        std::u16string_view nextB;
        for (; i < a.size() && nextA.empty(); ++i)
            if (a[i] == u'%' && !StartsPositional(a, i)) nextA = PrintfSpecifierAt(a, i);
        for (; j < b.size() && nextB.empty(); ++j)
            if (b[j] == u'%' && !StartsPositional(b, j)) nextB = PrintfSpecifierAt(b, j);
        if (nextA != nextB) return false;
        if (nextA.empty()) return true;
        // Past the whole specifier, so "%%" is never read again as the start of another.
        i += nextA.size() - 1;
        j += nextB.size() - 1;
    }
}

constexpr bool NamesMatchIds(std::span<const Row> rows) {
    for (const Row& row : rows)
        if (row.nameId != row.id) return false;
    return true;
}

constexpr bool HoldsTheEnglishSet(std::span<const Row> rows) {
    if (rows.empty()) return true;
    if (rows.size() != std::size(kEnglishStringRows)) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id != kEnglishStringRows[i].id) return false;
    return true;
}

constexpr bool TextsPresent(std::span<const Row> rows) {
    for (const Row& row : rows)
        if (row.text.empty()) return false;
    return true;
}

constexpr bool FingerprintsCurrent(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].fingerprint != Utf8Fingerprint(EnglishOfRow(rows, i))) return false;
    return true;
}

constexpr bool PositionalInsertsKept(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (InsertsOf(rows[i].text).positional != InsertsOf(EnglishOfRow(rows, i)).positional) return false;
    return true;
}

constexpr bool PrintfSpecifiersKept(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!SamePrintfSpecifiers(EnglishOfRow(rows, i), rows[i].text)) return false;
    return true;
}

constexpr bool LineBreaksKept(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const unsigned english = InsertsOf(EnglishOfRow(rows, i)).lineBreaks;
        if (english != 0 && InsertsOf(rows[i].text).lineBreaks != english) return false;
    }
    return true;
}

constexpr bool AccessKeysKept(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (InsertsOf(rows[i].text).accessKeys != InsertsOf(EnglishOfRow(rows, i)).accessKeys) return false;
    return true;
}

}  // namespace vn::base::translation

// A file's rows follow one empty row (an array cannot be empty), which the checks skip.
#define VN_TRANSLATION(name, id, fingerprint, text) \
    {static_cast<unsigned>(::vn::base::StringId::name), id, fingerprint, u"" text},
#define VN_CHECK_TRANSLATIONS(rows, culture)                                                                      \
    static_assert(::vn::base::translation::NamesMatchIds(std::span(rows).subspan(1)),                            \
                  culture ": a translation's id is not the id of its name in Strings.def");                      \
    static_assert(::vn::base::translation::HoldsTheEnglishSet(std::span(rows).subspan(1)),                       \
                  culture ": the file must hold every string of Strings.def once, in its order, or none");       \
    static_assert(::vn::base::translation::TextsPresent(std::span(rows).subspan(1)),                             \
                  culture ": a translation is empty");                                                          \
    static_assert(::vn::base::translation::FingerprintsCurrent(std::span(rows).subspan(1)),                      \
                  culture ": a translation's fingerprint is stale: its English text changed; redo it");         \
    static_assert(::vn::base::translation::PositionalInsertsKept(std::span(rows).subspan(1)),                    \
                  culture ": a translation's %1..%9 inserts differ from its English text");                     \
    static_assert(::vn::base::translation::PrintfSpecifiersKept(std::span(rows).subspan(1)),                     \
                  culture ": a translation's printf specifiers differ from its English text's, or their order"); \
    static_assert(::vn::base::translation::LineBreaksKept(std::span(rows).subspan(1)),                           \
                  culture ": a translation has another number of line breaks than its English text");           \
    static_assert(::vn::base::translation::AccessKeysKept(std::span(rows).subspan(1)),                           \
                  culture ": a translation has another number of & keys than its English text")
