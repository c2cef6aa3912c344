/*
 * Reads one per-user registry DWORD afresh on each call, so a theme change shows at the next call;
 * a value of another type counts as unreadable.
 */
#include "Presentation/Win32/SystemTheme.h"

#include <windows.h>

namespace vn::app {

bool SystemAppsUseLightTheme() {
    DWORD value = 1;
    DWORD size = sizeof value;
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status != ERROR_SUCCESS || value != 0;
}

}  // namespace vn::app
