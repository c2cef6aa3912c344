#pragma once
// The current user's "AppsUseLightTheme" set for a scope, and a pixel of a window as the screen shows it.
#include <windows.h>

#include <optional>

namespace vn::testing {

inline constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Sets the value for the scope (absent afterwards, as on a fresh prefix); nothing for nullopt.
class ScopedAppsTheme {
public:
    explicit ScopedAppsTheme(std::optional<DWORD> value) : set_(value.has_value()) {
        if (!set_) return;
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
        ::RegCloseKey(key);
    }
    ScopedAppsTheme(const ScopedAppsTheme&) = delete;
    ScopedAppsTheme& operator=(const ScopedAppsTheme&) = delete;
    ~ScopedAppsTheme() {
        if (set_) ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
    }

private:
    bool set_;
};

inline COLORREF ScreenPixel(HWND window, POINT clientPoint) {
    ::ClientToScreen(window, &clientPoint);
    HDC screen = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screen, clientPoint.x, clientPoint.y);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

}  // namespace vn::testing
