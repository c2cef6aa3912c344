/*
 * Lowercases UTF-16 text into the caller's buffer by the invariant locale's rules, so the result
 * does not depend on the user's language.
 */
#include <windows.h>

#include <algorithm>
#include <climits>

#include "Input/CaseFoldInvariant.h"

namespace vn::input {

bool FoldCaseInvariantInto(std::u16string_view text, std::span<char16_t> destination) {
    if (destination.size() < text.size()) return false;
    if (!text.empty() && text.size() <= INT_MAX) {
        const int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, reinterpret_cast<LPCWSTR>(text.data()),
                                            static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(destination.data()),
                                            static_cast<int>(text.size()), nullptr, nullptr, 0);
        if (written == static_cast<int>(text.size())) return true;
    }
    // Empty text, text too long for an int length and a failed mapping end here: the input is
    // copied unchanged, and false reports it unless the text was empty.
    std::copy(text.begin(), text.end(), destination.begin());
    return text.empty();
}

}  // namespace vn::input
