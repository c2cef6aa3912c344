#pragma once
// Every user-visible text has an id in the string tables and its English text in Strings.def; both the
// resource tables and the defaults used by the code are expanded from that one file.
#include <string_view>

namespace vn::base {

enum class StringId : unsigned {
#define VN_STRING(name, id, text) name = id,
#include "Resources/Strings/Strings.def"
#undef VN_STRING
};

// The English text of an id, or an empty view for an id the table does not have.
std::u16string_view EnglishText(StringId id);
std::u16string_view EnglishText(unsigned id);

}  // namespace vn::base
