/*
 * Compares two texts without regard to case by the system's ordinal rules, which do not depend on
 * the user's locale.
 */
#include "Base/Text/OrdinalCase.h"

#include <windows.h>

#include <climits>

namespace vn::base {

bool EqualsOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;  // simple upper-casing keeps the length
    // The Win32 call takes int lengths.
    if (a.size() > static_cast<std::size_t>(INT_MAX)) return a == b;
    const int size = static_cast<int>(a.size());
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), size,
                                reinterpret_cast<const wchar_t*>(b.data()), size, TRUE) == CSTR_EQUAL;
}

}  // namespace vn::base
