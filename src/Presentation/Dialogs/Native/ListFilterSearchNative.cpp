// The native build has no linguistic search: a stand-in that folds ASCII case, the Latin-1 accented
// letters and the full-width ASCII forms, enough for the list filter's own tests.
#include <algorithm>

#include "Presentation/Dialogs/ListChoiceModel.h"

namespace vn::scripting {
namespace {

char16_t Fold(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);  // full width
    static constexpr char16_t kLatin1[] = u"AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (c >= 0xC0 && c <= 0xFF) c = kLatin1[c - 0xC0];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return c;
}

}  // namespace

bool ListItemContainsFilter(std::u16string_view item, std::u16string_view filter) {
    const auto found = std::search(item.begin(), item.end(), filter.begin(), filter.end(),
                                   [](char16_t a, char16_t b) { return Fold(a) == Fold(b); });
    return found != item.end();
}

// The stand-in folds ASCII case exactly as the plain-text path does.
bool PlainAsciiSearchIsExact() { return true; }

}  // namespace vn::scripting
