#pragma once
// The plain-text copy that goes with rich text on the clipboard: RTF and HTML read in one pass each,
// keeping the characters and the line structure (CR LF breaks, tabs for table cells) and dropping the
// markup. Neither builds a tree or fails: malformed input gives the text read up to where reading
// stopped. RTF groups nest without bound in the input, but at most 256 states are saved; deeper groups
// are only counted.
//
// Thread: any; pure functions (the RTF reader asks the code-page seam about the document's code page).
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::scripting {

// The document's \ansicpgN within its first 4,096 units (or bytes) when N is installed; 1252 otherwise.
std::uint32_t FindRtfAnsiCodePage(std::u16string_view document);
std::uint32_t FindRtfAnsiCodePage(std::string_view documentBytes);

std::u16string RtfToPlainText(std::u16string_view document);
std::u16string HtmlToPlainText(std::u16string_view fragment);

}  // namespace vn::scripting
