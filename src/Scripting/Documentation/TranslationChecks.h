#pragma once
// The checks a documentation translation file (src/Resources/Strings/Docs/<culture>.def) must pass to
// build. Each line is VN_DOC_TRANSLATION(id, fingerprint, "text"), by ascending id: the id is a
// documentation id in use, the text is not empty and fits the editor, and the fingerprint is the
// 32-bit FNV-1a of the English text's UTF-8 at the time it was translated, so a changed English
// text fails the build until its translations are dropped or redone.
#include <cstdint>
#include <span>
#include <string_view>

#include "Base/Strings/TranslationChecks.h"
#include "Base/Text/Fingerprint.h"
#include "Scripting/Documentation/DocumentationTexts.h"

namespace vn::scripting::documentation {

struct Translation {
    std::uint32_t id;
    std::uint32_t fingerprint;
    std::u16string_view text;
};

using base::Utf8Fingerprint;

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

// The texts keep their English texts' inserts, as the program texts' translations must: the same
// %1..%9 set, printf specifiers in order, line breaks where the English has any, and & keys.
constexpr bool InsertsKept(std::span<const Translation> rows) {
    for (const Translation& row : rows) {
        const std::u16string_view english = EnglishTextAt(row.id);
        const base::translation::Inserts theirs = base::translation::InsertsOf(english);
        const base::translation::Inserts ours = base::translation::InsertsOf(row.text);
        if (ours.positional != theirs.positional || ours.accessKeys != theirs.accessKeys ||
            (theirs.lineBreaks != 0 && ours.lineBreaks != theirs.lineBreaks) ||
            !base::translation::SamePrintfSpecifiers(english, row.text))
            return false;
    }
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
                  culture ": a translation's fingerprint is stale: its English text changed; drop or redo it"); \
    static_assert(::vn::scripting::documentation::InsertsKept(std::span(rows).subspan(1)),                    \
                  culture ": a translation's inserts, printf specifiers, line breaks or & keys differ from its English text")
