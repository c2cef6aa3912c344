#pragma once
// The English program texts as rows, by ascending id, straight from Strings.def: what EnglishText looks
// up and what every translation file is checked against at build time.
#include <string_view>

namespace vn::base {

struct EnglishStringRow {
    unsigned id;
    std::u16string_view text;
};

inline constexpr EnglishStringRow kEnglishStringRows[] = {
#define VN_STRING(name, id, text) {id, u"" text},
#include "Resources/Strings/Strings.def"
#undef VN_STRING
};

}  // namespace vn::base
