#pragma once
// Case folding of application-group patterns and the window facts they are matched against: lower case
// in the invariant locale (LCMapStringEx with the empty locale name and LCMAP_LOWERCASE), unit for
// unit. The native build has a stand-in with the simple case pairs the portable tests use.
// Safe on any thread; the in-place form allocates nothing on Windows.
#include <span>
#include <string>
#include <string_view>

namespace vn::input {

// Writes the folded `text` to `destination` (at least text.size() units) and returns true; when the
// mapping fails or would change the length, copies `text` unchanged and returns false.
bool FoldCaseInvariantInto(std::u16string_view text, std::span<char16_t> destination);

std::u16string FoldCaseInvariant(std::u16string_view text);

}  // namespace vn::input
