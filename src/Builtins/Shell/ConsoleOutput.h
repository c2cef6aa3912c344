#pragma once
// Bytes a console program printed, as text: UTF-8 when they are valid UTF-8 (a character cut by the
// capture's cap is dropped), else the system's OEM code page. A UTF-8 byte-order mark is dropped before
// every conversion. When the code page cannot convert them either, they are read as UTF-8 with each
// ill-formed sequence shown as U+FFFD: what the program printed is never silently lost.
//
// Thread: any.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

// The code-page conversion: the text, or nothing when the page cannot convert the bytes.
using CodePageDecoder = std::optional<std::u16string> (*)(std::uint32_t codePage, std::string_view bytes);

// The system's conversion (flags 0); natively only code page 1252 converts.
std::optional<std::u16string> DecodeInCodePage(std::uint32_t codePage, std::string_view bytes);

std::u16string DecodeConsoleOutput(std::string_view bytes, std::uint32_t codePage, bool truncated,
                                   CodePageDecoder decode = &DecodeInCodePage);

}  // namespace vn::scripting
