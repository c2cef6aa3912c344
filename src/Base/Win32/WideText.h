#pragma once
// Portable code holds UTF-16 as char16_t, Windows as wchar_t: the same 16-bit units, viewed either way.
#include <string>
#include <string_view>

namespace vn::base {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows build keeps UTF-16 in wchar_t");

inline const wchar_t* AsWide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::wstring_view AsWide(std::u16string_view text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}
inline std::u16string_view AsUtf16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
inline std::u16string ToUtf16(std::wstring_view text) { return std::u16string(AsUtf16(text)); }
inline std::wstring ToWide(std::u16string_view text) { return std::wstring(AsWide(text)); }

}  // namespace vn::base
