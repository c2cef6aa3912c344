#pragma once
#include <windows.h>

#include <string>

namespace vn::app {

// GetDlgItemTextW into a 256-character buffer (at most 255 characters) that is zeroed before returning.
std::u16string ReadDialogItemTextWiped(HWND dialog, int controlId);

}  // namespace vn::app
