#pragma once
// Port names as people count them: COM2 before COM10. Names compare by their prefix (ASCII letters
// folded), then a name without a trailing number before one with it, then the trailing number's value,
// then the whole folded name. Each step is a comparison of one key, so the order is a strict weak order
// that a sort may rely on (COM2 < COM10 < COM1A, and com3 and COM3 are equivalent).
#include <string>
#include <string_view>

namespace vn::scripting {

bool NaturalPortLess(std::u16string_view a, std::u16string_view b) noexcept;

// A port name or monitor name as a key: ASCII letters lower-cased, every other unit kept. The system
// folds device names the same way regardless of the user's language.
std::u16string FoldPortName(std::u16string_view name);

}  // namespace vn::scripting
