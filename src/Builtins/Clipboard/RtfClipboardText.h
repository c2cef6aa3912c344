#pragma once
// RTF as it travels on the clipboard: 8-bit bytes. A script's document is written with every non-ASCII
// UTF-16 unit as a \uN? escape (the markup itself is left alone); bytes read back are decoded in the
// document's own \ansicpg code page.
//
// Thread: any; pure functions (decoding asks the code-page seam).
#include <string>
#include <string_view>

namespace vn::scripting {

// Units below 0x80 as their byte; any other unit as "\u", the unit read as a signed 16-bit number, "?".
std::string EscapeRtfNonAscii(std::u16string_view document);

// The bytes in the code page the document names (1252 when none usable), undefined bytes becoming
// the page's default character; empty for no bytes, 2^31 bytes or more, or a conversion that fails.
std::u16string DecodeRtfBytes(std::string_view bytes);

}  // namespace vn::scripting
