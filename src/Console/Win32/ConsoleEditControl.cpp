/*
 * Appends text to multi-line edit controls and drops their oldest lines. Each append inserts first
 * and trims afterwards, so the lines just added count towards the limit; the overload without a
 * limit takes it from the current settings.
 */
#include "Console/Win32/ConsoleEditControl.h"

#include <string>

#include "Base/Win32/WideText.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::app {

namespace {

// Keeps the newest maxLines lines: every line ends in CR LF, so the count includes one empty last line.
void TrimToLimit(HWND edit, std::uint32_t maxLines) {
    if (maxLines == 0) return;
    const LRESULT count = ::SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    // With a limit of 3 and five unwrapped lines the count is 6, so excess is 2 and the cut falls
    // at the start of line index 2.
    const LRESULT excess = count - static_cast<LRESULT>(maxLines) - 1;
    if (excess <= 0) return;
    const LRESULT cut = ::SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(excess), 0);
    if (cut <= 0) return;
    ::SendMessageW(edit, EM_SETSEL, 0, cut);
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

void InsertAtEnd(HWND edit, const std::wstring& text) {
    // An empty selection at the end makes EM_REPLACESEL insert there instead of overwriting what
    // the user has selected.
    const LRESULT length = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

void AppendConsoleLine(HWND edit, std::u16string_view line, std::uint32_t maxLines) {
    std::wstring text = base::ToWide(line);
    text += L"\r\n";
    InsertAtEnd(edit, text);
    TrimToLimit(edit, maxLines);
}

void AppendConsoleBatch(HWND edit, std::u16string_view batch, std::uint32_t maxLines) {
    if (batch.empty()) return;
    InsertAtEnd(edit, base::ToWide(batch));
    TrimToLimit(edit, maxLines);
}

void AppendConsoleLine(HWND edit, std::u16string_view line) {
    const auto settings = scripting::CurrentScriptSettings();
    AppendConsoleLine(edit, line, settings ? settings->general.diagnostic_console_max_lines : 5000);
}

}  // namespace vn::app
