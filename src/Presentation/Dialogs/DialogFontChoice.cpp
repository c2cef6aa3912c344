/*
 * Decides from the configured face, the locale name and the characters of the texts which font
 * suits a dialog. Both face functions act only on the default face, so a face chosen by the user
 * is kept. The text checks know nothing of face or language, so a caller needs their answer as
 * well as that of ShouldUseManropeFont.
 */
#include "Presentation/Dialogs/DialogFontChoice.h"

#include <algorithm>

namespace vn::app::dialogs {
namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// The language part of a locale name: up to the first '-' or '_', lower-cased.
std::u16string LanguageOf(std::u16string_view localeName) {
    // Without a separator the result is npos and substr takes the whole name: "zh-Hant-TW" gives
    // "zh", "ko" stays "ko".
    const std::size_t end = localeName.find_first_of(u"-_");
    std::u16string language(localeName.substr(0, end));
    for (char16_t& c : language) c = FoldAscii(c);
    return language;
}

// Looks at single UTF-16 units. Surrogates (0xD800 to 0xDFFF) lie in none of the ranges, so a text
// with an emoji beyond U+FFFF does not fit.
bool FitsManrope(char16_t c) {
    return c <= 0x024F || (c >= 0x0300 && c <= 0x04FF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF);
}

bool AllFit(std::u16string_view text) { return std::all_of(text.begin(), text.end(), FitsManrope); }

}  // namespace

std::u16string ResolveUiFontFace(std::u16string_view configuredFace, std::u16string_view localeName) {
    if (!EqualsIgnoringAsciiCase(configuredFace, kDefaultUiFace)) return std::u16string(configuredFace);
    const std::u16string language = LanguageOf(localeName);
    if (language == u"ja") return u"Yu Gothic UI";
    if (language == u"ko") return u"Malgun Gothic";
    if (language == u"zh") {
        // Searched in the whole name and with exact case: "zh-TW" and "zh-Hant-HK" match, while
        // "zh-CN" and plain "zh" go on to the simplified face.
        for (std::u16string_view traditional : {u"Hant", u"TW", u"HK", u"MO"})
            if (localeName.find(traditional) != std::u16string_view::npos) return u"Microsoft JhengHei UI";
        return u"Microsoft YaHei UI";
    }
    return std::u16string(configuredFace);
}

bool ShouldUseManropeFont(std::u16string_view configuredFace, std::u16string_view localeName) {
    if (!EqualsIgnoringAsciiCase(configuredFace, kDefaultUiFace)) return false;
    const std::u16string language = LanguageOf(localeName);
    return language != u"ar" && language != u"ja" && language != u"ko" && language != u"zh";
}

bool TextFitsManrope(std::u16string_view text) { return AllFit(text); }

bool TextsFitManrope(std::u16string_view title, const std::vector<DialogRow>& rows) {
    if (!AllFit(title)) return false;
    // Hidden rows count too, so the answer does not change when a row is shown later.
    for (const DialogRow& row : rows) {
        if (!AllFit(row.text) || !AllFit(row.detail)) return false;
        for (const DialogButton& button : row.buttons)
            if (!AllFit(button.text)) return false;
    }
    return true;
}

}  // namespace vn::app::dialogs
