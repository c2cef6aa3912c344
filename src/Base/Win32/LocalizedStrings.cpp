/*
 * Loads texts from a module's string tables and holds the process-wide UI language. A load tries
 * the UI language, then the closest language the module has, then US English; LoadLocalizedString
 * adds the caller's default text as the last resort. The two select functions store the language
 * id and its locale name together under a mutex, while the loaders read only the atomic id. The
 * languages found in a module are remembered, because collecting them means enumerating its string
 * tables. The same language match also chooses among localized files on disk.
 */
#include "Base/Strings/LocalizedStrings.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "Base/Text/LanguageMatch.h"
#include "Base/Win32/LocalizedStringsWin32.h"
#include "Base/Win32/WideText.h"

namespace vn::base {
namespace {

// Set before any other code asks for a text; written whole, read without a lock.
std::atomic<LANGID> g_uiLanguage{::GetUserDefaultUILanguage()};
// High half: the UI language the match was computed for; low half: the matched language.
std::atomic<std::uint32_t> g_fallbackCache{0};

// The mutex and the name are function-local statics, built at first use, so they are ready even
// for a call made while other globals are still being initialised.
std::mutex& LocaleNameMutex() {
    static std::mutex mutex;
    return mutex;
}
std::wstring& StoredLocaleName() {
    static std::wstring name;
    return name;
}

constexpr int kLocaleNameUnits = LOCALE_NAME_MAX_LENGTH;  // 85
constexpr std::size_t kMaxLanguages = 32;

struct LanguageList {
    std::array<std::uint16_t, kMaxLanguages> ids{};
    std::size_t count = 0;
    std::span<const std::uint16_t> View() const { return {ids.data(), count}; }
};

// Keeps the list ascending and without repeats, as the language match expects.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) noexcept {
    auto& list = *reinterpret_cast<LanguageList*>(param);
    const auto end = list.ids.begin() + static_cast<std::ptrdiff_t>(list.count);
    const auto at = std::lower_bound(list.ids.begin(), end, language);
    // Once the list is full, further languages are left out. The answer is TRUE in either case,
    // since FALSE would end the enumeration.
    if ((at != end && *at == language) || list.count == kMaxLanguages) return TRUE;
    // Moves the larger ids up by one to open the slot: 0x0409 put into {0x0407, 0x040C} goes
    // between them. The check for a full list above ensures that end + 1 is still inside the
    // array.
    std::copy_backward(at, end, end + 1);
    *at = language;
    ++list.count;
    return TRUE;
}

BOOL CALLBACK CollectLanguagesOfBlock(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) noexcept {
    ::EnumResourceLanguagesExW(module, type, name, CollectLanguage, param, 0, 0);
    // The inner enumeration's result is ignored, so a failure in one block does not keep the
    // others from being visited.
    return TRUE;
}

// Every language in which the module has any string table. Tables may be partly translated, so one
// block's languages are not the shipped set: a block German lacks must not send de-AT to English.
LanguageList LanguagesOfModule(HMODULE module) {
    // Both callbacks fill this local list through the pointer passed as their parameter; the
    // enumeration is finished before the function returns.
    LanguageList list;
    ::EnumResourceNamesW(module, RT_STRING, CollectLanguagesOfBlock, reinterpret_cast<LONG_PTR>(&list));
    return list;
}

// The program's own set, collected once.
const LanguageList& ShippedLanguages() {
    static const LanguageList list = LanguagesOfModule(::GetModuleHandleW(nullptr));
    return list;
}

// Another module's set (a test table, a resource-only file), remembered for the last module asked.
LanguageList LanguagesOfOtherModule(HMODULE module) {
    static std::mutex mutex;
    static HMODULE lastModule = nullptr;
    static LanguageList lastList;
    std::lock_guard lock(mutex);
    if (module != lastModule) {
        lastList = LanguagesOfModule(module);
        lastModule = module;
    }
    // Returned as a copy, because another thread may replace lastList as soon as the lock is
    // released.
    return lastList;
}

std::wstring LocaleNameOf(LANGID language) {
    wchar_t buffer[kLocaleNameUnits] = {};
    const int n = ::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), buffer, kLocaleNameUnits, 0);
    // The count includes the terminating zero, so the name has n - 1 units, and 0 or 1 means there
    // is no name.
    return n > 1 ? std::wstring(buffer, n - 1) : std::wstring(L"en-US");
}

// Asks the system for its own spelling of the name and keeps the given one when the query fails.
std::wstring CanonicalLocaleName(const std::wstring& given) {
    wchar_t buffer[kLocaleNameUnits] = {};
    const int n = ::GetLocaleInfoEx(given.c_str(), LOCALE_SNAME, buffer, kLocaleNameUnits);
    return n > 1 ? std::wstring(buffer, n - 1) : given;
}

void StoreUiLanguage(LANGID language, std::wstring name) {
    // One lock around both writes keeps two concurrent selections from leaving the name of one
    // language beside the id of the other.
    std::lock_guard lock(LocaleNameMutex());
    StoredLocaleName() = std::move(name);
    g_uiLanguage.store(language);
}

}  // namespace

int LoadStringFromBlock(HMODULE module, unsigned id, LANGID language, wchar_t* buffer, int capacity) {
    // String resources are stored in blocks of 16, numbered from 1. Id 100 is in block (100 >> 4)
    // + 1 = 7, at entry 100 & 15 = 4.
    HRSRC info = ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), language);
    if (!info) return 0;
    HGLOBAL loaded = ::LoadResource(module, info);
    if (!loaded) return 0;
    const auto* entry = static_cast<const WCHAR*>(::LockResource(loaded));
    if (!entry) return 0;
    const DWORD size = ::SizeofResource(module, info) / sizeof(WCHAR);
    const WCHAR* end = entry + size;
    // Entries have no index: each is a length unit followed by that many characters, without a
    // terminator. The wanted one is reached by hopping over those before it; an unused id still
    // takes up its zero length unit.
    for (unsigned skip = id & 15; skip > 0; --skip) {
        if (entry >= end) return 0;
        entry += 1 + *entry;
    }
    // An empty entry counts as missing, which lets the caller go on to its next language.
    if (entry >= end || *entry == 0) return 0;
    const int length = *entry;
    if (entry + 1 + length > end) return 0;  // a block that claims more than it holds
    // One unit is kept for the terminating zero. A longer text is cut, not refused: a capacity of
    // 8 takes 7 units.
    const int count = std::min(length, capacity - 1);
    if (count <= 0) {
        buffer[0] = L'\0';
        return 0;
    }
    std::copy_n(entry + 1, count, buffer);
    buffer[count] = L'\0';
    return count;
}

int LoadStringInUiLanguage(HMODULE module, unsigned id, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    const LANGID language = g_uiLanguage.load();
    if (const int n = LoadStringFromBlock(module, id, language, buffer, capacity); n > 0) return n;
    // The fallback would end in the same English lookup that has just failed.
    if (language == kEnglishUnitedStates) return 0;

    // The match is cached per UI language for the program's own tables; another module's (a test
    // table, a resource-only file) is matched against its own languages on every miss.
    LANGID matched;
    if (module != ::GetModuleHandleW(nullptr)) {
        matched = MatchUiLanguage(language, LanguagesOfOtherModule(module).View());
    } else if (const std::uint32_t cached = g_fallbackCache.load(); cached != 0 && (cached >> 16) == language) {
        matched = static_cast<LANGID>(cached & 0xFFFF);
    } else {
        matched = MatchUiLanguage(language, ShippedLanguages().View());
        // Both ids go into one word, so no reader can pair a match with the wrong language: 0x0C07
        // matched to 0x0407 is stored as 0x0C070407. After a change of UI language the high half
        // no longer agrees, and the match is computed anew.
        g_fallbackCache.store((static_cast<std::uint32_t>(language) << 16) | matched);
    }
    // Skips a language that was already tried above or that the last line tries anyway.
    if (matched != language && matched != kEnglishUnitedStates) {
        if (const int n = LoadStringFromBlock(module, id, matched, buffer, capacity); n > 0) return n;
    }
    return LoadStringFromBlock(module, id, kEnglishUnitedStates, buffer, capacity);
}

std::uint32_t FallbackCacheWordForTesting() { return g_fallbackCache.load(); }

std::u16string LoadLocalizedString(unsigned id, std::u16string_view defaultText, int maxChars) {
    if (maxChars > 0) {
        // maxChars includes the terminating zero, so a table text has at most maxChars - 1 units.
        // The default text is returned whole.
        std::vector<wchar_t> buffer(static_cast<std::size_t>(maxChars));
        const int n = LoadStringInUiLanguage(::GetModuleHandleW(nullptr), id, buffer.data(), maxChars);
        if (n > 0) return ToUtf16(std::wstring_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return std::u16string(defaultText);
}

std::u16string LoadLocalizedString(StringId id, int maxChars) {
    return LoadLocalizedString(static_cast<unsigned>(id), EnglishText(id), maxChars);
}

void SelectUiLanguage(std::u16string_view localeName) {
    if (localeName.empty()) {
        const LANGID language = ::GetUserDefaultUILanguage();
        StoreUiLanguage(language, LocaleNameOf(language));
        return;
    }
    const std::wstring name = ToWide(localeName);
    const LCID lcid = ::LocaleNameToLCID(name.c_str(), 0);
    // A name the system cannot use selects US English here, whereas TrySelectUiLanguage leaves the
    // current choice alone.
    if (IsUnusableLcid(lcid)) {
        StoreUiLanguage(kEnglishUnitedStates, L"en-US");
        return;
    }
    // The low 16 bits of a locale id are its language id; the sort order above them is dropped.
    StoreUiLanguage(static_cast<LANGID>(lcid & 0xFFFF), CanonicalLocaleName(name));
}

bool TrySelectUiLanguage(std::u16string_view localeName) {
    const LanguageList& shipped = ShippedLanguages();
    if (localeName.empty()) return false;
    const std::wstring name = ToWide(localeName);
    const LCID lcid = ::LocaleNameToLCID(name.c_str(), 0);
    if (IsUnusableLcid(lcid)) return false;
    const auto requested = static_cast<LANGID>(lcid & 0xFFFF);
    const LANGID matched = MatchUiLanguage(requested, shipped.View());
    // The match may come back with an unrelated language when nothing shipped fits; a different
    // primary language reveals that, and the request is refused.
    if (PrimaryLanguage(matched) != PrimaryLanguage(requested)) return false;
    // Simplified and Traditional Chinese share the primary language 0x04, so the script has to
    // agree as well.
    if (PrimaryLanguage(requested) == 0x04 && IsTraditionalChinese(matched) != IsTraditionalChinese(requested))
        return false;
    // Stores the language asked for, not the matched one. The loaders do the matching themselves
    // on a miss, and GetUiLocaleName reports the user's own region.
    StoreUiLanguage(requested, CanonicalLocaleName(name));
    return true;
}

std::u16string GetUiLocaleName() {
    std::lock_guard lock(LocaleNameMutex());
    // The stored name is empty until a language has been selected; the name then follows from the
    // id set at startup.
    if (!StoredLocaleName().empty()) return ToUtf16(StoredLocaleName());
    return ToUtf16(LocaleNameOf(g_uiLanguage.load()));
}

std::uint16_t GetUiLanguageId() { return g_uiLanguage.load(); }

std::u16string GetSystemErrorText(std::uint32_t code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function writes the address of its own buffer into text, hence the
    // cast and the LocalFree below. IGNORE_INSERTS is needed because there are no arguments for
    // placeholders such as %1.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result;
    if (n > 0 && text) result.assign(text, n);
    if (text) ::LocalFree(text);
    while (!result.empty() && (result.back() == L'\r' || result.back() == L'\n' || result.back() == L' '))
        result.pop_back();
    return ToUtf16(result);
}

std::u16string FindLocalizedFile(std::u16string_view folder, std::u16string_view prefix, std::u16string_view suffix) {
    std::wstring pattern = ToWide(folder);
    pattern += L'\\';
    pattern += AsWide(prefix);
    pattern += L'*';
    pattern += AsWide(suffix);
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return {};

    std::vector<std::pair<std::uint16_t, std::wstring>> found;
    do {
        const std::wstring_view fileName(data.cFileName);
        // Something must stand between prefix and suffix, and the subtraction below must not wrap.
        // With "help." and ".txt", the file "help.de.txt" yields 11 - 5 - 4 = 2 units, "de".
        if (fileName.size() <= prefix.size() + suffix.size()) continue;
        const std::wstring culture(fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size()));
        const LCID lcid = ::LocaleNameToLCID(culture.c_str(), 0);
        // The middle part is not a locale name, so the file only happens to fit the pattern.
        if (lcid == 0) continue;
        std::wstring path = ToWide(folder);
        path += L'\\';
        path += fileName;
        found.emplace_back(static_cast<std::uint16_t>(lcid & 0xFFFF), std::move(path));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);

    if (found.empty()) return {};
    std::vector<std::uint16_t> ids;
    for (const auto& entry : found) ids.push_back(entry.first);
    const std::uint16_t best = MatchUiLanguage(g_uiLanguage.load(), ids);
    for (const auto& entry : found)
        if (entry.first == best) return ToUtf16(entry.second);
    // Reached when the match names a language that has no file here; the first file found is then
    // better than none.
    return ToUtf16(found.front().second);
}

}  // namespace vn::base
