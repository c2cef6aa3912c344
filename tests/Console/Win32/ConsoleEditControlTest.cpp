// AppendConsoleLine on a real multi-line edit control: lines appended with CR LF, the oldest removed
// beyond the limit, none removed with limit 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Base/Win32/UniqueHandle.h"
#include "Console/Win32/ConsoleEditControl.h"

namespace vn::app {
namespace {

std::wstring TextOf(HWND edit) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

TEST(ConsoleEditControl, KeepsTheNewestLines) {
    const struct {
        std::uint32_t limit;
        std::wstring text;
    } kRows[] = {{3, L"line 3\r\nline 4\r\nline 5\r\n"},
                 {1, L"line 5\r\n"},
                 {0, L"line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n"},
                 {9, L"line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n"}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.limit);
        base::UniqueWindow edit(::CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 400,
                                                  300, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(edit);
        for (int i = 1; i <= 5; ++i) {
            const std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            AppendConsoleLine(edit.Get(), line, row.limit);
        }
        EXPECT_EQ(TextOf(edit.Get()), row.text);
    }
}

}  // namespace
}  // namespace vn::app
