// The portable converters and formatter stand in for the system's; here they are held against the
// system functions on inputs whose result the system defines.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"

namespace vn::base {
namespace {

// Converts in two passes, the first for the length and the second for the text. The explicit byte
// count keeps a terminating null out of the result, and with flags 0 malformed bytes become
// replacement characters instead of making the call fail.
std::u16string SystemUtf8ToUtf16(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return ToUtf16(out);
}

TEST(TextDifferential, Utf8DecodingAgreesWithTheSystem) {
    // Beside valid text, the inputs hold a lead byte without its continuation, a stray
    // continuation byte, and a character outside the BMP that needs a surrogate pair.
    for (const std::string& utf8 : {std::string("plain"), std::string("\xC3\xA9t\xC3\xA9"), std::string("\xC3\x28"),
                                   std::string("\xE2\x82\xAC\xF0\x9F\x98\x80"), std::string("a\x80z")}) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(Utf8ToUtf16(utf8), SystemUtf8ToUtf16(utf8));
    }
}

TEST(TextDifferential, FormatterAgreesWithFormatMessage) {
    const std::vector<std::wstring> inserts = {L"one", L"two", L"three"};
    std::vector<std::u16string> owned;
    std::vector<DWORD_PTR> arguments;
    for (const auto& text : inserts) {
        owned.push_back(ToUtf16(text));
        // These pointers refer to the strings in inserts, which must stay unchanged until the last
        // FormatMessageW call.
        arguments.push_back(reinterpret_cast<DWORD_PTR>(text.c_str()));
    }
    // "%3%2%1" gives "threetwoone", and "%0" ends the message, so "kept%0 gone" gives "kept".
    for (const wchar_t* templ : {L"%2 before %1", L"100%% sure", L"a%nb", L"kept%0 gone", L"%3%2%1",
                                     L"%1!s! x", L"tab%tend", L"dot%. bang%!"}) {
        SCOPED_TRACE(Utf16ToUtf8(AsUtf16(std::wstring_view(templ))));
        wchar_t* buffer = nullptr;
        // With ALLOCATE_BUFFER the system stores the address of its own buffer, hence the cast of
        // the pointer's address; the caller frees it with LocalFree.
        const DWORD n = ::FormatMessageW(
            FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, templ,
            0, 0, reinterpret_cast<wchar_t*>(&buffer), 0, reinterpret_cast<va_list*>(arguments.data()));
        ASSERT_NE(buffer, nullptr);
        const std::u16string expected = ToUtf16(std::wstring_view(buffer, n));
        ::LocalFree(buffer);
        EXPECT_EQ(FormatMessageText(AsUtf16(std::wstring_view(templ)), std::span<const std::u16string>(owned)), expected);
    }
}

}  // namespace
}  // namespace vn::base
