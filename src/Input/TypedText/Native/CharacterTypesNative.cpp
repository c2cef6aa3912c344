// The native build's stand-in for GetStringTypeW: Latin-1, Latin Extended-A, Greek and Cyrillic letters,
// Arabic-Indic digits and the combining diacritical marks U+0300-U+036F; U+00B4 and U+02C6-U+02DF are
// spacing diacritics. Everything else reads as neither letter, digit nor mark.
#include "Input/TypedText/CharacterTypes.h"

namespace vn::input {
namespace {

class NativeCharacterTypes final : public ICharacterTypes {
public:
    std::optional<CharacterTypeBits> Query(char16_t unit) const override {
        CharacterTypeBits bits;
        if ((unit >= 0x00C0 && unit <= 0x00FF && unit != 0x00D7 && unit != 0x00F7) ||
            (unit >= 0x0100 && unit <= 0x017F) || (unit >= 0x0391 && unit <= 0x03C9) ||
            (unit >= 0x0400 && unit <= 0x045F))
            bits.alpha = true;
        if (unit >= 0x0660 && unit <= 0x0669) bits.digit = true;
        if (unit >= 0x0300 && unit <= 0x036F) bits.nonspacing = bits.diacritic = true;
        if (unit == 0x00B4 || (unit >= 0x02C6 && unit <= 0x02DF)) bits.diacritic = true;
        return bits;
    }
};

}  // namespace

const ICharacterTypes& PlatformCharacterTypes() {
    static const NativeCharacterTypes types;
    return types;
}

std::u16string UserDefaultLocaleName() { return u"en-US"; }

}  // namespace vn::input
