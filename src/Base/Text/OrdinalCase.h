#pragma once
// Ordinal comparison of UTF-16 texts that ignores case the way the system's ordinal comparison does:
// code unit by code unit after simple (one-to-one) upper-casing, with no locale and no normalisation.
// Used where Windows itself compares names so, such as class and executable file names.
// Windows asks CompareStringOrdinal; the native build has a stand-in for the scripts most names use.
// Safe on any thread.
#include <string_view>

namespace vn::base {

bool EqualsOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;

}  // namespace vn::base
