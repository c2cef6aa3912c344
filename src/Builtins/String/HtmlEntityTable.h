#pragma once
// The named character references that StringHtmlDecode (and the HTML-to-plain-text conversion of the
// clipboard) understand: the 252 names of HTML 4.01 plus apos, 253 rows in all.
//
// Thread: any. A constant table, nothing is built at run time.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vn::scripting {

struct HtmlEntity {
    std::string_view name;  // 2 to 8 ASCII letters or digits
    char32_t codePoint;
};

// Sorted by the names' code units (capitals before small letters), for binary search.
std::span<const HtmlEntity> HtmlEntityTable() noexcept;

// The code point of a name, compared code unit by code unit and case-sensitively; nothing when the
// table lacks the name.
std::optional<char32_t> FindHtmlEntity(std::u16string_view name) noexcept;

}  // namespace vn::scripting
