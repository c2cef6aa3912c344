// Native stand-in for the system's ordinal case folding: the simple upper-case mappings of the Latin,
// Greek and Cyrillic blocks, enough for the portable code's tests. Windows uses its own table.
#include "Base/Text/OrdinalCase.h"

namespace vn::base {
namespace {

char16_t SimpleUpper(char16_t c) noexcept {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if ((c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    // Latin Extended-A: upper and lower case alternate, in two runs with different parity.
    if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) return static_cast<char16_t>(c & ~1u);
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
        return (c & 1u) ? c : static_cast<char16_t>(c - 1);
    if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) return static_cast<char16_t>(c - 0x20);  // Greek
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);                 // Cyrillic
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
    return c;
}

}  // namespace

bool EqualsOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (SimpleUpper(a[i]) != SimpleUpper(b[i])) return false;
    return true;
}

}  // namespace vn::base
