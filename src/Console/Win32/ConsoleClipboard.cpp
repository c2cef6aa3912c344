/*
 * Reads the text of a Win32 edit control and puts text on the system clipboard as one movable
 * global block; the text box copy ends in the plain text copy, so both share its handling of
 * failures.
 */
#include "Console/Win32/ConsoleClipboard.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vn::app {

void CopyTextBoxToClipboard(HWND owner, HWND textBox) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(textBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = ::GetWindowTextLengthW(textBox);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int read = ::GetWindowTextW(textBox, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, read)));
    // Positions 2 and 5 in "console" copy "nso"; equal positions, or an end past the text that was
    // read, keep everything.
    if (start < end && end <= text.size()) text = text.substr(start, end - start);
    SetClipboardText(owner, text);
}

void SetClipboardText(HWND owner, std::u16string_view text) {
    if (!::OpenClipboard(owner)) return;
    ::EmptyClipboard();
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    if (const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = ::GlobalLock(memory)) {
            std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
            static_cast<char16_t*>(target)[text.size()] = u'\0';
            ::GlobalUnlock(memory);
            // On success the system owns the block, so it is freed here only when the call fails.
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

}  // namespace vn::app
