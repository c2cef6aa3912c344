/*
 * Compares the string tables inside the built program with the sources they come from. The fixture
 * maps the executable once for the suite, and Load reads a string in whichever UI language was
 * selected last, so a test has to select its language before loading. The translation files are
 * compiled into this test as arrays too, which gives the expected text for an id without going
 * through the resources. The main test walks both documentation blocks in ten languages, and a
 * second one makes sure that ordinary program texts still load next to them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/LocalizedStringsWin32.h"
#include "Harness/ProgramHarness.h"
#include "Scripting/Documentation/DocumentationText.h"
#include "Scripting/Documentation/TranslationChecks.h"

namespace vn::scripting {
namespace {

// Reads the string tables of the built Vantrel.exe, loaded as a resource file beside the test.
class DocumentationStringTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring path = vn::testing::TestBinaryFolder() + L"\\Vantrel.exe";
        // Mapping the file as data gives access to its resources without running its code or
        // resolving its imports. A failed load leaves a null handle, which the tests assert on
        // before using it.
        program_ = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (program_) ::FreeLibrary(program_);
        program_ = nullptr;
    }
    // The selected language outlives a test, so it is put back here, even after a failed
    // assertion, to keep one test from changing what the next one loads.
    void TearDown() override { base::SelectUiLanguage(u"en-US"); }

    static std::u16string Load(std::uint32_t id) {
        // Room for the longest permitted documentation text, 2047 units, plus a terminator.
        std::vector<wchar_t> buffer(2048);
        const int n = base::LoadStringInUiLanguage(program_, id, buffer.data(), static_cast<int>(buffer.size()));
        // wchar_t is 16 bits wide on Windows, so the units can be read as char16_t. The length
        // comes from the returned count, and a count of 0 gives an empty string, which the tests
        // treat as "no such text".
        return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n));
    }

    static inline HMODULE program_ = nullptr;
};

// The translation files as the build compiled them into the tables.
constexpr documentation::Translation kArabic[] = {
    {},
#include "Resources/Strings/Docs/ar-SA.def"
};
constexpr documentation::Translation kGerman[] = {
    {},
#include "Resources/Strings/Docs/de-DE.def"
};
constexpr documentation::Translation kSpanish[] = {
    {},
#include "Resources/Strings/Docs/es-MX.def"
};
constexpr documentation::Translation kFrench[] = {
    {},
#include "Resources/Strings/Docs/fr-FR.def"
};
constexpr documentation::Translation kJapanese[] = {
    {},
#include "Resources/Strings/Docs/ja-JP.def"
};
constexpr documentation::Translation kKorean[] = {
    {},
#include "Resources/Strings/Docs/ko-KR.def"
};
constexpr documentation::Translation kPortuguese[] = {
    {},
#include "Resources/Strings/Docs/pt-BR.def"
};
constexpr documentation::Translation kRussian[] = {
    {},
#include "Resources/Strings/Docs/ru-RU.def"
};
constexpr documentation::Translation kChinese[] = {
    {},
#include "Resources/Strings/Docs/zh-CN.def"
};

// Every id of the documentation blocks, used or not: a used one loads its translation where the
// language's file has one and its English text otherwise, an unused one loads nothing.
TEST_F(DocumentationStringTable, EveryDocumentationIdLoadsItsTranslationOrItsEnglishText) {
    ASSERT_NE(program_, nullptr);
    const struct {
        const char* name;
        const char16_t* culture;
        std::span<const documentation::Translation> rows;
    } kCultures[] = {{"en-US", u"en-US", {}},
                     {"ar-SA", u"ar-SA", std::span(kArabic).subspan(1)},
                     {"de-DE", u"de-DE", std::span(kGerman).subspan(1)},
                     {"es-MX", u"es-MX", std::span(kSpanish).subspan(1)},
                     {"fr-FR", u"fr-FR", std::span(kFrench).subspan(1)},
                     {"ja-JP", u"ja-JP", std::span(kJapanese).subspan(1)},
                     {"ko-KR", u"ko-KR", std::span(kKorean).subspan(1)},
                     {"pt-BR", u"pt-BR", std::span(kPortuguese).subspan(1)},
                     {"ru-RU", u"ru-RU", std::span(kRussian).subspan(1)},
                     {"zh-CN", u"zh-CN", std::span(kChinese).subspan(1)}};
    // English has no rows, so its expected texts stay the built-in ones and its count of
    // translated texts must be 0.
    for (const auto& culture : kCultures) {
        SCOPED_TRACE(culture.name);
        base::SelectUiLanguage(culture.culture);
        int loaded = 0;
        int translated = 0;
        // Both ranges include their last id. The first runs from 8192 to 21727, which is 423
        // groups of 32 ids; the second has 1040 ids, so 14576 ids are tried per language.
        for (const auto& [first, last] : {std::pair{8192u, 8192u + 32u * 423u - 1u}, std::pair{24576u, 25615u}}) {
            for (std::uint32_t id = first; id <= last; ++id) {
                std::u16string_view expected = DocumentationEnglishText(id);
                // The search does not stop at a match, so if an id appeared twice in a file, the
                // later row would set the expected text.
                for (const documentation::Translation& row : culture.rows)
                    if (row.id == id) expected = row.text;
                const std::u16string text = Load(id);
                // Reports just the id and carries on, so one run lists all the ids that differ in
                // this language.
                if (text != expected) ADD_FAILURE() << "id " << id;
                loaded += !text.empty();
                // A translation identical to the English text is not counted here, since it cannot
                // be told from the fallback.
                translated += !text.empty() && text != DocumentationEnglishText(id);
            }
        }
        // The same number holds for all ten languages because an untranslated id still loads its
        // English text. It has to be updated when documented items or parameters are added or
        // removed.
        EXPECT_EQ(loaded, 1580);
        EXPECT_EQ(translated > 0, !culture.rows.empty());
    }
}

TEST_F(DocumentationStringTable, ProgramTextsStayBesideTheDocumentation) {
    ASSERT_NE(program_, nullptr);
    base::SelectUiLanguage(u"en-US");
    // Id 100 lies outside both documentation ranges.
    EXPECT_EQ(Load(100), u"Vantrel");
    EXPECT_EQ(Load(18147), u"Opacity from 0 (fully transparent) to 255 (fully opaque). Values outside that range are clamped to it.");
}

}  // namespace
}  // namespace vn::scripting
