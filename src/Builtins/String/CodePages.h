#pragma once
// The legacy code pages: the one seam through which text-file decoding and the rich-text reader turn
// 8-bit bytes into text. Windows asks the system (MultiByteToWideChar, IsValidCodePage,
// IsDBCSLeadByteEx); the native build stands in with code page 1252 alone, so portable callers and
// their tests run under the sanitizers with the answers the system gives for 1252.
//
// Thread: any.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

inline constexpr std::uint32_t kWesternCodePage = 1252;

// Whether the code page is installed (1252 only, natively).
bool IsValidCodePage(std::uint32_t codePage);

// Whether the byte starts a two-byte character in the code page (never, for a single-byte page).
bool IsCodePageLeadByte(std::uint32_t codePage, std::uint8_t byte);

enum class CodePageStrictness : std::uint8_t {
    Lenient,  // a byte the page does not define becomes its default character
    Strict,   // such a byte fails the conversion (MB_ERR_INVALID_CHARS)
};

// The bytes as text in the code page. Nothing when the conversion fails, yields no characters, or the
// run has 2^31 bytes or more (never handed to the system's conversion).
std::optional<std::u16string> ConvertCodePageBytes(std::uint32_t codePage, std::string_view bytes,
                                                   CodePageStrictness strictness);

// The text as bytes in the code page, or nothing when a character has no byte form of its own there
// (no best-fit stand-in such as "a" for "ā", no default character) or the conversion fails. Empty text
// gives no bytes.
std::optional<std::string> ConvertTextToCodePage(std::uint32_t codePage, std::u16string_view text);

// The ANSI code page of the system default locale, asked afresh at every call (1252 natively).
std::uint32_t GetSystemAnsiCodePage();

}  // namespace vn::scripting
