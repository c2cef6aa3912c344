/*
 * Looks up the reading layout of the UI locale on each call and keeps nothing between calls.
 */
#include "Presentation/Win32/UiReadingLayout.h"

#include <windows.h>

#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"

namespace vn::app {

bool UiReadsRightToLeft() {
    const std::wstring locale = base::ToWide(base::GetUiLocaleName());
    DWORD layout = 0;
    // LOCALE_RETURN_NUMBER puts a DWORD into the text buffer, whose size is counted in wchar_t: 4
    // / 2 = 2. Failure counts as left to right.
    if (::GetLocaleInfoEx(locale.c_str(), LOCALE_IREADINGLAYOUT | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&layout),
                          sizeof layout / sizeof(wchar_t)) == 0)
        return false;
    return layout == 1;
}

}  // namespace vn::app
