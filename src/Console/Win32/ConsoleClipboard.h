#pragma once
// Copying the console's text to the clipboard.
// Thread: main.
#include <windows.h>

#include <string_view>

namespace vn::app {

// The text box's selection, or its whole text when nothing (or nothing sensible) is selected. The
// selection is read with EM_GETSEL's pointer form: its packed result wraps past 65,535.
void CopyTextBoxToClipboard(HWND owner, HWND textBox);
// As CF_UNICODETEXT; nothing happens when the clipboard cannot be opened or memory cannot be had.
void SetClipboardText(HWND owner, std::u16string_view text);

}  // namespace vn::app
