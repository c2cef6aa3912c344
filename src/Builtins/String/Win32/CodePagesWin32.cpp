// The system's code pages.
#include <windows.h>

#include <climits>

#include "Builtins/String/CodePages.h"
#include "Builtins/String/StrictUtf8.h"

namespace vn::scripting {

// The leading "::" reaches the system's function; without it the name would resolve to this
// function and call itself without end.
bool IsValidCodePage(std::uint32_t codePage) { return ::IsValidCodePage(codePage) != FALSE; }

bool IsCodePageLeadByte(std::uint32_t codePage, std::uint8_t byte) {
    return ::IsDBCSLeadByteEx(codePage, byte) != FALSE;
}

// Measures with a first call that has no output buffer, then converts into a string of that size.
// Empty input gives nothing here, because the system call treats a length of 0 as an error.
std::optional<std::u16string> ConvertCodePageBytes(std::uint32_t codePage, std::string_view bytes,
                                                   CodePageStrictness strictness) {
    if (bytes.empty() || bytes.size() >= kMaxEightBitRun) return std::nullopt;
    // With the strict flag an invalid byte makes the call fail, which shows as 0 units below;
    // without it the system converts what it can.
    const DWORD flags = strictness == CodePageStrictness::Strict ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    const int written = ::MultiByteToWideChar(codePage, flags, bytes.data(), length,
                                              reinterpret_cast<wchar_t*>(text.data()), units);
    if (written <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// Succeeds only for text the page can hold without loss. Empty text is answered first, as the
// system call would fail on it. The closing comparison also refuses when reading back fails, since
// an empty optional equals no string.
std::optional<std::string> ConvertTextToCodePage(std::uint32_t codePage, std::u16string_view text) {
    if (text.empty()) return std::string();
    if (text.size() >= kMaxEightBitRun) return std::nullopt;
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // UTF-8 and UTF-7 take neither flag nor default-character report; every other page reports a
    // character it could only stand in for.
    const bool unicodePage = codePage == CP_UTF8 || codePage == CP_UTF7;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : unicodePage ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // The system rejects a non-null report pointer for UTF-8 and UTF-7, so usedDefault stays FALSE
    // for them and the flag or the reading back has to find the loss.
    BOOL* defaultReport = unicodePage ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(codePage, flags, units, length, nullptr, 0, nullptr, defaultReport);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const int written = ::WideCharToMultiByte(codePage, flags, units, length, bytes.data(), size, nullptr, defaultReport);
    if (written <= 0 || usedDefault) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(written));
    // The bytes must read back as the text itself: a system that best-fits despite the flag is caught.
    if (ConvertCodePageBytes(codePage, bytes, CodePageStrictness::Lenient) != std::u16string(text)) return std::nullopt;
    return bytes;
}

// Asks for the system locale's page first, because GetACP reports the process's active page, which
// an application manifest can set to UTF-8. A locale without an ANSI page reports 0, so that falls
// through to GetACP too.
std::uint32_t GetSystemAnsiCodePage() {
    DWORD number = 0;
    // LOCALE_RETURN_NUMBER writes a 32-bit number into a buffer counted as two characters.
    const int got = ::GetLocaleInfoEx(L"!x-sys-default-locale", LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                      reinterpret_cast<LPWSTR>(&number), sizeof(number) / sizeof(wchar_t));
    if (got > 0 && number != 0 && ::IsValidCodePage(number)) return number;
    return ::GetACP();
}

}  // namespace vn::scripting
