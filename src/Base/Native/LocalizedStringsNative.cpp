// The native build carries no string tables: every text is its default, the language is whatever
// was selected last (en-US until then), and no system error texts or localized files exist.
#include <mutex>

#include "Base/Strings/LocalizedStrings.h"

namespace vn::base {
namespace {
std::mutex g_mutex;
std::u16string g_localeName;
}  // namespace

std::u16string LoadLocalizedString(unsigned, std::u16string_view defaultText, int) {
    return std::u16string(defaultText);
}

std::u16string LoadLocalizedString(StringId id, int) { return std::u16string(EnglishText(id)); }

void SelectUiLanguage(std::u16string_view localeName) {
    std::lock_guard lock(g_mutex);
    g_localeName = localeName;
}

bool TrySelectUiLanguage(std::u16string_view) { return false; }

std::u16string GetUiLocaleName() {
    std::lock_guard lock(g_mutex);
    return g_localeName.empty() ? u"en-US" : g_localeName;
}

std::uint16_t GetUiLanguageId() { return 1033; }

std::u16string GetSystemErrorText(std::uint32_t) { return {}; }

std::u16string FindLocalizedFile(std::u16string_view, std::u16string_view, std::u16string_view) { return {}; }

}  // namespace vn::base
