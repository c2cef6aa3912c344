/*
 * Checks text lookup by UI language against the string tables linked into the test executable,
 * then language selection, system error texts and the choice of a localized file. The selected
 * language is state outside the fixture: a test sets it with SelectUiLanguage, and later loads, id
 * queries and file searches answer for it. The fallback cache word also depends on the loads made
 * before it is read, so select, load and inspect must keep that order. The fixture goes back to
 * en-US after each test so that a selection does not leak into the next.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/LocalizedStringsWin32.h"
#include "Harness/ProgramHarness.h"

namespace vn::base {
namespace {

// The test executable carries the string tables of TestStrings.rc.
class LocalizedStringsTest : public ::testing::Test {
protected:
    void TearDown() override { SelectUiLanguage(u"en-US"); }
    // The marker default tells a missing entry from an empty one. maxChars counts the terminating
    // null.
    static std::u16string Load(unsigned id, int maxChars = 1024) { return LoadLocalizedString(id, u"<default>", maxChars); }
};

TEST_F(LocalizedStringsTest, LoadsInTheUiLanguageWithFallbacks) {
    // String resources are stored in blocks of 16 consecutive ids: 60000 to 60015 share one block,
    // 60016 opens the next and 60032 the one after.
    const struct {
        const char16_t* culture;
        unsigned id;
        std::u16string_view expected;
    } kCases[] = {
        {u"en-US", 60000, u"Hello"},
        {u"de-DE", 60000, u"Hallo"},
        {u"de-DE", 60001, u"Only in English"},          // missing in German
        {u"de-DE", 60002, u"Empty in German"},          // an empty entry counts as absent
        {u"de-DE", 60016, u"Zweiter Block"},            // the cache serves other blocks
        {u"de-AT", 60000, u"Hallo"},                    // nearest shipped language
        {u"de-AT", 60001, u"Only in English"},
        {u"pt-PT", 60000, u"Olá"},
        {u"zh-CN", 60000, u"你好"},
        {u"zh-SG", 60000, u"你好"},
        {u"zh-TW", 60000, u"Hello"},                    // never the other script family
        {u"it-IT", 60000, u"Hello"},
        {u"en-US", 60004, u"Quote \"here\" and é€中"},
        {u"de-DE", 60099, u"<default>"},                // absent everywhere
    };
    for (const auto& row : kCases) {
        // Copying char by char narrows the culture name without loss because the names are ASCII.
        SCOPED_TRACE(std::string(row.culture, row.culture + std::char_traits<char16_t>::length(row.culture)) + " " +
                     std::to_string(row.id));
        // Rows share one process, so a text or match kept from the previous row would show up
        // here: 60000 must change from Hello to Hallo.
        SelectUiLanguage(row.culture);
        EXPECT_EQ(Load(row.id), row.expected);
    }
}

TEST_F(LocalizedStringsTest, CacheWordKeysTheMatchByUiLanguage) {
    SelectUiLanguage(u"de-AT");
    EXPECT_EQ(GetUiLanguageId(), 3079);
    EXPECT_EQ(Load(60000), u"Hallo");
    // The high 16 bits hold the UI language and the low 16 the table language matched for it:
    // de-AT (3079) is served by de-DE (1031).
    EXPECT_EQ(FallbackCacheWordForTesting(), (3079u << 16) | 1031u);
    SelectUiLanguage(u"zh-TW");
    EXPECT_EQ(Load(60000), u"Hello");
    // No table fits zh-TW, so English (1033) is stored as its match; the de-AT entry must not be
    // reused, since its high half differs.
    EXPECT_EQ(FallbackCacheWordForTesting(), (1028u << 16) | 1033u);
}

// The neighbour-language match comes from every language the module has a table in, not from the
// block that happened to miss first: a block German lacks must not send de-AT to English for good.
TEST_F(LocalizedStringsTest, NeighbourMatchIgnoresBlocksALanguageLacks) {
    SelectUiLanguage(u"de-AT");
    EXPECT_EQ(Load(60032), u"Third block, English only");  // the first miss is in an English-only block
    // The text came from English, yet the stored match is German, which the next load relies on.
    EXPECT_EQ(FallbackCacheWordForTesting(), (3079u << 16) | 1031u);
    EXPECT_EQ(Load(60000), u"Hallo");
    EXPECT_EQ(Load(60001), u"Only in English");
    SelectUiLanguage(u"de-DE");
    EXPECT_EQ(Load(60032), u"Third block, English only");
    EXPECT_EQ(Load(60016), u"Zweiter Block");
}

TEST_F(LocalizedStringsTest, CapacityTruncatesLoadedTextsButNeverTheDefault) {
    SelectUiLanguage(u"en-US");
    // Five places hold four characters and the null.
    EXPECT_EQ(Load(60003, 5), u"0123");
    EXPECT_EQ(Load(60003, 1), u"<default>");  // nothing fits: counts as not found
    // Filled without a null, so the comparison below depends on the call writing one at index 3.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(LoadStringInUiLanguage(::GetModuleHandleW(nullptr), 60003, buffer, 4), 3);
    EXPECT_EQ(std::wstring(buffer), L"012");
    EXPECT_EQ(LoadStringInUiLanguage(::GetModuleHandleW(nullptr), 60003, nullptr, 4), 0);
    EXPECT_EQ(LoadStringInUiLanguage(::GetModuleHandleW(nullptr), 60099, buffer, 4), 0);
    // The default comes back whole: 33 characters against a maximum of 4.
    EXPECT_EQ(LoadLocalizedString(60099, u"a default longer than the maximum", 4), u"a default longer than the maximum");
}

TEST_F(LocalizedStringsTest, SelectingLanguages) {
    SelectUiLanguage(u"no-such-culture");
    EXPECT_EQ(GetUiLanguageId(), 1033);
    EXPECT_EQ(GetUiLocaleName(), u"en-US");

    SelectUiLanguage(u"de-de");
    EXPECT_EQ(GetUiLanguageId(), 1031);
    EXPECT_EQ(GetUiLocaleName(), u"de-DE");  // canonical form

    // A refused language leaves the earlier selection, de-DE, in place.
    EXPECT_FALSE(TrySelectUiLanguage(u"it-IT"));
    EXPECT_EQ(GetUiLanguageId(), 1031);
    EXPECT_FALSE(TrySelectUiLanguage(u""));
    EXPECT_FALSE(TrySelectUiLanguage(u"zh-TW"));
    EXPECT_TRUE(TrySelectUiLanguage(u"pt-PT"));
    EXPECT_EQ(GetUiLanguageId(), 2070);
    // Accepted through the German table, but the id stays that of de-CH (2055), not of the table
    // (1031).
    EXPECT_TRUE(TrySelectUiLanguage(u"de-CH"));
    EXPECT_EQ(GetUiLanguageId(), 2055);
    EXPECT_EQ(Load(60000), u"Hallo");

    // Here an empty name selects the user's default UI language, while TrySelectUiLanguage refuses
    // it.
    SelectUiLanguage(u"");
    EXPECT_EQ(GetUiLanguageId(), ::GetUserDefaultUILanguage());
    EXPECT_FALSE(GetUiLocaleName().empty());
}

TEST_F(LocalizedStringsTest, SystemErrorTextHasNoTrailingLineBreak) {
    const std::u16string text = GetSystemErrorText(ERROR_FILE_NOT_FOUND);
    // Must stop the test on an empty text, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
    EXPECT_NE(text.back(), u' ');
    EXPECT_TRUE(GetSystemErrorText(0xDEADBEEF).empty());
}

TEST_F(LocalizedStringsTest, FindLocalizedFilePrefersTheUiLanguage) {
    vn::testing::TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"Help.en-US.html", "en"));
    ASSERT_TRUE(folder.WriteFile(L"Help.de-DE.html", "de"));
    // wchar_t is 16 bits wide on Windows, so the path can be read as UTF-16 units.
    const std::u16string path(reinterpret_cast<const char16_t*>(folder.Path().c_str()));

    SelectUiLanguage(u"de-DE");
    EXPECT_EQ(FindLocalizedFile(path, u"Help.", u".html"), path + u"\\Help.de-DE.html");
    SelectUiLanguage(u"fr-FR");
    EXPECT_EQ(FindLocalizedFile(path, u"Help.", u".html"), path + u"\\Help.en-US.html");

    vn::testing::TemporaryFolder other;
    ASSERT_TRUE(other.WriteFile(L"Help.nonsense.html", "x"));
    ASSERT_TRUE(other.WriteFile(L"Help..html", "x"));
    const std::u16string otherPath(reinterpret_cast<const char16_t*>(other.Path().c_str()));
    // Neither "nonsense" nor an empty language part makes a file eligible; as with a missing
    // folder, the result is an empty path.
    EXPECT_EQ(FindLocalizedFile(otherPath, u"Help.", u".html"), u"");
    EXPECT_EQ(FindLocalizedFile(otherPath + u"\\missing", u"Help.", u".html"), u"");
}

}  // namespace
}  // namespace vn::base
