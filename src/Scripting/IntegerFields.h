#pragma once
// Fills the "%d" fields of a loaded, translatable text with integers. Such a text comes from the
// string tables, so it is never handed to a printf: a translation with a stray or extra field must
// not read arguments that are not there.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vn::scripting {

// "%d" and "%i" take the next value in order, "%%" gives "%"; a field with no value left and every
// other "%" sequence are copied as they stand. The result is cut to maxChars UTF-16 units, never
// between the halves of a surrogate pair.
std::u16string FormatIntegerFields(std::u16string_view templateText, std::span<const int> values,
                                   std::size_t maxChars);

}  // namespace vn::scripting
