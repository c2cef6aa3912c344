// The native build's stand-in for LCMapStringEx: simple one-to-one case pairs for ASCII, Latin-1,
// basic Greek and Cyrillic and the Deseret block (letters outside the BMP, written as surrogate
// pairs), plus the Turkish and Azerbaijani dotted and dotless i. Everything else is uncased. That
// covers what the portable algorithms' tests need; the Windows build uses the real function.
#include <string>

#include "Base/Text/Utf.h"
#include "Settings/CaseMapper.h"

namespace vn::config {
namespace {

bool IsTurkic(LocaleName locale) {
    if (!locale) return false;
    const std::u16string_view name = *locale;
    const auto language = name.substr(0, name.find(u'-'));
    return language == u"tr" || language == u"az";
}

char32_t ToUpper(char32_t c, bool turkic) {
    if (turkic && c == U'i') return U'\u0130';
    if (turkic && c == U'\u0131') return U'I';
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7') return c - 0x20;
    if (c == U'\u00FF') return U'\u0178';
    if (c >= U'\u03B1' && c <= U'\u03C9' && c != U'\u03C2') return c - 0x20;
    if (c == U'\u03C2') return U'\u03A3';  // final sigma
    if (c >= U'\u0430' && c <= U'\u044F') return c - 0x20;
    if (c >= U'\u0450' && c <= U'\u045F') return c - 0x50;
    if (c >= 0x10428 && c <= 0x1044F) return c - 0x28;
    return c;
}

char32_t ToLower(char32_t c, bool turkic) {
    if (turkic && c == U'I') return U'\u0131';
    if (turkic && c == U'\u0130') return U'i';
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= U'\u00C0' && c <= U'\u00DE' && c != U'\u00D7') return c + 0x20;
    if (c == U'\u0178') return U'\u00FF';
    if (c >= U'\u0391' && c <= U'\u03A9' && c != U'\u03A2') return c + 0x20;
    if (c >= U'\u0410' && c <= U'\u042F') return c + 0x20;
    if (c >= U'\u0400' && c <= U'\u040F') return c + 0x50;
    if (c >= 0x10400 && c <= 0x10427) return c + 0x28;
    return c;
}

class NativeCaseMapper final : public ICaseMapper {
public:
    std::size_t Map(CaseMapping mapping, LocaleName locale, std::u16string_view source,
                    std::span<char16_t> destination) const override {
        if (source.empty()) return 0;  // as LCMapStringEx: an empty source is an invalid parameter
        const bool turkic = IsTurkic(locale);
        std::u16string mapped;
        mapped.reserve(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            char32_t c = source[i];
            // Unpaired surrogates pass through unchanged.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < source.size() && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
                ++i;
            }
            base::AppendCodePoint(mapped, mapping == CaseMapping::Upper ? ToUpper(c, turkic) : ToLower(c, turkic));
        }
        if (destination.empty()) return mapped.size();
        if (destination.size() < mapped.size()) return 0;
        std::copy(mapped.begin(), mapped.end(), destination.begin());
        return mapped.size();
    }
};

}  // namespace

const ICaseMapper& PlatformCaseMapper() {
    static const NativeCaseMapper mapper;
    return mapper;
}

}  // namespace vn::config
