// A program with one top-level window, for the shell tests: its title is the first argument; a second
// argument "hidden" keeps it hidden, "minimized" shows it minimised. It ends when the window closes.
// WM_APP + 1 puts its window's thread to sleep for wParam milliseconds (a program that does not answer).
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_APP + 1) {
        ::Sleep(static_cast<DWORD>(wParam));
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    const std::wstring title = argc > 1 ? argv[1] : L"Vantrel window helper";
    const std::wstring mode = argc > 2 ? argv[2] : L"";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"VantrelWindowHelper";
    ::RegisterClassExW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                    nullptr, nullptr, instance, nullptr);
    if (mode == L"minimized") {
        ::ShowWindow(window, SW_SHOWMINIMIZED);
    } else if (mode != L"hidden") {
        ::ShowWindow(window, SW_SHOWNORMAL);
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
