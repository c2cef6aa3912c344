/*
 * Answers the platform calls straight from the Windows API, converting text to wide characters for
 * the debugger.
 */
#include <windows.h>

#include "Base/Win32/WideText.h"
#include "Builtins/Utility/UtilityPlatform.h"

namespace vn::scripting {

std::uint64_t SystemTickCount() { return ::GetTickCount64(); }

void WriteDebuggerText(std::u16string_view text) {
    ::OutputDebugStringW(base::ToWide(text).c_str());
}

}  // namespace vn::scripting
