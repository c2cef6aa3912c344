// A program-text translation file planted to show that the translation checks stop the build. Compiled
// on its own by the tests: the English table itself, written as a translation, builds; each VN_PLANT_*
// define breaks one row one way. 229 is the protected-files message ("...\n\nEncrypted: %1\nNot
// encrypted: %2"), 319 the argument-count failure ("argument count: expected %d, got %d").
#include <array>
#include <cstddef>

#include "Base/Strings/TranslationChecks.h"

namespace planted {

using vn::base::translation::Row;

constexpr Row kEnglish[] = {
    {},
#define VN_STRING(name, id, text) VN_TRANSLATION(name, id, ::vn::base::Utf8Fingerprint(u"" text), text)
#include "Resources/Strings/Strings.def"
#undef VN_STRING
};
constexpr std::size_t kCount = std::size(kEnglish);

// The table with one row's text (or fingerprint) replaced.
constexpr std::array<Row, kCount> Changing(unsigned id, std::u16string_view text, bool staleFingerprint = false) {
    std::array<Row, kCount> rows{};
    for (std::size_t i = 0; i < kCount; ++i) {
        rows[i] = kEnglish[i];
        if (rows[i].id != id) continue;
        if (!text.empty() || !staleFingerprint) rows[i].text = text;
        if (staleFingerprint) rows[i].fingerprint ^= 1;
    }
    return rows;
}

// The table without its last row, or with it twice.
constexpr std::array<Row, kCount - 1> WithoutTheLastRow() {
    std::array<Row, kCount - 1> rows{};
    for (std::size_t i = 0; i + 1 < kCount; ++i) rows[i] = kEnglish[i];
    return rows;
}
constexpr std::array<Row, kCount + 1> WithTheLastRowTwice() {
    std::array<Row, kCount + 1> rows{};
    for (std::size_t i = 0; i < kCount; ++i) rows[i] = kEnglish[i];
    rows[kCount] = kEnglish[kCount - 1];
    return rows;
}

constexpr std::u16string_view kProtected = u"Vantrel schützt Ihre Konfiguration.\n\nVerschlüsselt: %1\nNicht verschlüsselt: %2";

#if defined(VN_PLANT_MISSING_ROW)
constexpr auto kPlanted = WithoutTheLastRow();
#elif defined(VN_PLANT_REPEATED_ROW)
constexpr auto kPlanted = WithTheLastRowTwice();
#elif defined(VN_PLANT_WRONG_ID)
constexpr Row kWrongId[] = {VN_TRANSLATION(SplashTitle, 101, ::vn::base::Utf8Fingerprint(u"Vantrel"), "Vantrel")};
constexpr auto kPlanted = [] {
    auto rows = Changing(0, {});
    rows[1] = kWrongId[0];
    return rows;
}();
#elif defined(VN_PLANT_EMPTY_TEXT)
constexpr auto kPlanted = Changing(229, u"");
#elif defined(VN_PLANT_STALE_FINGERPRINT)
constexpr auto kPlanted = Changing(229, kProtected, true);
#elif defined(VN_PLANT_MISSING_INSERT)
constexpr auto kPlanted = Changing(229, u"Vantrel schützt Ihre Konfiguration.\n\nVerschlüsselt: %1\nNicht verschlüsselt: alles andere");
#elif defined(VN_PLANT_PRINTF_ORDER)
constexpr auto kPlanted = Changing(319, u"Anzahl der Argumente: %d erhalten, %s erwartet");
#elif defined(VN_PLANT_LINE_BREAKS)
constexpr auto kPlanted = Changing(229, u"Vantrel schützt Ihre Konfiguration. Verschlüsselt: %1\nNicht verschlüsselt: %2");
#elif defined(VN_PLANT_ACCESS_KEY)
constexpr auto kPlanted = Changing(319, u"&Anzahl der Argumente: %d erwartet, %d erhalten");
#else
constexpr auto kPlanted = Changing(229, kProtected);
#endif
VN_CHECK_TRANSLATIONS(kPlanted, "planted");

}  // namespace planted
