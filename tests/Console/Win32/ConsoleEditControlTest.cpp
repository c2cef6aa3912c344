// The console's text boxes on real multi-line edit controls: lines appended with CR LF, the oldest removed
// beyond the limit, none removed with limit 0; a batch flush agrees with line-by-line appends and, with
// the text limit lifted, goes far past the default limit; the copy of a selection beyond 65,535.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Console/ConsoleLineQueue.h"
#include "Console/Win32/ConsoleClipboard.h"
#include "Console/Win32/ConsoleEditControl.h"
#include "Harness/ProgramHarness.h"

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

base::UniqueWindow MakeEdit() {
    base::UniqueWindow edit(::CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 400, 300,
                                              nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    // At the default limit EM_REPLACESEL stops near 30,000 characters.
    if (edit) ::SendMessageW(edit.Get(), EM_SETLIMITTEXT, 0, 0);
    return edit;
}

TEST(ConsoleEditControl, BatchFlushMatchesLineByLineAppends) {
    for (const std::uint32_t limit : {0u, 3u, 5000u}) {
        SCOPED_TRACE(limit);
        std::vector<std::u16string> lines;
        for (int i = 0; i < 6000; ++i) lines.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        base::UniqueWindow byLine = MakeEdit();
        base::UniqueWindow byBatch = MakeEdit();
        ASSERT_TRUE(byLine && byBatch);
        AppendConsoleLine(byLine.Get(), u"before", limit);
        AppendConsoleLine(byBatch.Get(), u"before", limit);
        for (const auto& line : lines) AppendConsoleLine(byLine.Get(), line, limit);
        AppendConsoleBatch(byBatch.Get(), ConsoleBatchText(lines, limit), limit);
        EXPECT_EQ(TextOf(byBatch.Get()), TextOf(byLine.Get()));
        if (limit != 3u) {
            EXPECT_GT(TextOf(byBatch.Get()).size(), 30000u);
        }
    }
}

TEST(ConsoleClipboard, CopiesASelectionBeyond65535) {
    // The clipboard is the desktop's: no program test may run meanwhile.
    const testing::DesktopLock desktop;
    ASSERT_TRUE(desktop.Held());
    base::UniqueWindow edit = MakeEdit();
    ASSERT_TRUE(edit);
    std::vector<std::u16string> lines(10000, u"0123456789");
    AppendConsoleBatch(edit.Get(), ConsoleBatchText(lines, 0), 0);
    ::SendMessageW(edit.Get(), EM_SETSEL, 70000, 70012);
    CopyTextBoxToClipboard(nullptr, edit.Get());
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t*>(::GlobalLock(data)) : L"";
    if (data) ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(copied, L"456789\r\n0123");  // lines of 12 units: 70,000 is the fifth unit of one
    ::SendMessageW(edit.Get(), EM_SETSEL, 0, 0);
    CopyTextBoxToClipboard(nullptr, edit.Get());
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const HANDLE all = ::GetClipboardData(CF_UNICODETEXT);
    const std::size_t length = all ? std::wstring(static_cast<const wchar_t*>(::GlobalLock(all))).size() : 0;
    if (all) ::GlobalUnlock(all);
    ::CloseClipboard();
    EXPECT_EQ(length, 120000u);
}

}  // namespace
}  // namespace vn::app
