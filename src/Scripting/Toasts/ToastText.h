#pragma once
// The texts a notice carries to Windows: the toast's XML document, and the fixed-size fields of a
// notification-area balloon.
#include <cstddef>
#include <string>
#include <string_view>

namespace vn::scripting {

// The ToastText02 document: a bold first line (the title) and a second line wrapped across two lines
// (the message). The texts are escaped for XML, and units that XML 1.0 cannot carry (control
// characters other than tab, line feed and carriage return; unpaired surrogates; U+FFFE and U+FFFF)
// become U+FFFD, so no text can make Windows refuse the document.
std::u16string BuildToastText02Xml(std::u16string_view title, std::u16string_view message);

// At most maxUnits units of text, never ending in the first half of a surrogate pair.
std::u16string_view CutToUnits(std::u16string_view text, std::size_t maxUnits) noexcept;

}  // namespace vn::scripting
