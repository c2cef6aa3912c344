#pragma once
// The one pair of UTF-8 / UTF-16 converters used everywhere: UTF-8 in files, TOML and script text,
// UTF-16 at the Windows boundary and in portable code. Ill-formed input never fails a conversion:
// each maximal ill-formed subsequence becomes U+FFFD, nothing is dropped, nothing is read past the end.
#include <string>
#include <string_view>

namespace vn::base {

// Inputs longer than 2,147,483,647 units give an empty result (the limit of the Win32 converters).
std::u16string Utf8ToUtf16(std::string_view utf8Text);
std::u16string Utf8ToUtf16(const std::string& utf8Text);
std::string Utf16ToUtf8(std::u16string_view text);

// Appends one code point (at most U+10FFFF) as one unit or a surrogate pair.
void AppendCodePoint(std::u16string& out, char32_t cp);

// Well-formed UTF-8 as RFC 3629 has it: no overlong form, no surrogate, nothing above U+10FFFF, no
// sequence cut short. For input that must be refused rather than repaired.
bool IsWellFormedUtf8(std::string_view text) noexcept;

}  // namespace vn::base
