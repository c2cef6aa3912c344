/*
 * Asks Windows which character classes a single UTF-16 unit belongs to, and what the user's
 * default locale is called.
 */
#include <windows.h>

#include "Input/TypedText/CharacterTypes.h"

namespace vn::input {
namespace {

class Win32CharacterTypes final : public ICharacterTypes {
public:
    std::optional<CharacterTypeBits> Query(char16_t unit) const override {
        const wchar_t text = static_cast<wchar_t>(unit);
        WORD type1 = 0;
        WORD type3 = 0;
        // Both queries must succeed, so a caller gets no bits drawn from just one of them.
        if (!::GetStringTypeW(CT_CTYPE1, &text, 1, &type1) || !::GetStringTypeW(CT_CTYPE3, &text, 1, &type3))
            return std::nullopt;
        CharacterTypeBits bits;
        bits.alpha = (type1 & C1_ALPHA) != 0;
        bits.digit = (type1 & C1_DIGIT) != 0;
        bits.nonspacing = (type3 & C3_NONSPACING) != 0;
        bits.diacritic = (type3 & C3_DIACRITIC) != 0;
        return bits;
    }
};

}  // namespace

const ICharacterTypes& PlatformCharacterTypes() {
    static const Win32CharacterTypes types;
    return types;
}

std::u16string UserDefaultLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminating null: "en-US" gives 6 and 5 units are kept, while 0
    // (failure) or 1 gives an empty name.
    if (length <= 1) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length - 1));
}

}  // namespace vn::input
