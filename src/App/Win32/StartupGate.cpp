/*
 * Holds the checks and the helper window used while the program starts: the Windows version, the
 * single instance, the safe mode question and a hidden window through which start-up can be
 * aborted. A WM_CLOSE to that window leads to AbortStartup, which suppresses dialogs on the thread
 * handling the message. The window handle is shared state, set by CreateStartupWindow and cleared
 * by DestroyStartupWindow, which must run on the same thread because Windows lets only the
 * creating thread destroy a window.
 */
#include "App/Win32/StartupGate.h"

#include <array>

#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Base/Text/PrintfFormat.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

HWND g_startupWindow = nullptr;

constexpr int kVersionTextMaxChars = 512;

}  // namespace

// Asks RtlGetVersion because the documented version functions may report an older Windows to a
// program whose manifest does not name the current one. On failure it returns false and leaves
// version untouched.
bool GetRealOsVersion(OsVersion& version) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtlGetVersion) return false;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    static_assert(sizeof(OSVERSIONINFOW) == 276);
    if (rtlGetVersion(&info) != 0) return false;
    version = {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
    return true;
}

// Shows the required build and then the one found, in that order, which translations must keep.
// Returns the exit code and leaves the exiting to the caller.
int RefuseOldWindows(std::uint32_t build) {
    const std::u16string caption = base::LoadLocalizedString(base::StringId::VersionGateCaption, kVersionTextMaxChars);
    const std::u16string format = base::LoadLocalizedString(base::StringId::VersionGateText, kVersionTextMaxChars);
    const std::array<base::PrintfArgument, 2> inserts{std::uint64_t{kMinimumWindowsBuild}, std::uint64_t{build}};
    // A translation whose placeholders do not fit the two numbers falls back to the English text.
    auto text = base::FormatPrintfText(format, inserts, kVersionTextMaxChars - 1);
    if (!text) text = base::FormatPrintfText(base::EnglishText(base::StringId::VersionGateText), inserts);
    ::MessageBoxW(nullptr, base::AsWide(text.value_or(u"")), base::AsWide(caption), MB_ICONERROR);
    return kExitCodeWindowsTooOld;
}

bool AcquireSingleInstance(base::UniqueHandle& holder) {
    base::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
    // GetLastError has to be read directly after the creation, before another call changes it. A
    // mutex that cannot be created at all is treated like one that already exists. The caller must
    // keep holder for as long as the instance is to count as running.
    if (mutex && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        holder = std::move(mutex);
        return true;
    }
    // Closed before the message box opens; otherwise this handle would keep the name alive while
    // the box is up, and a new start would be refused even after the first instance had ended.
    mutex.Reset();
    const std::u16string caption = base::LoadLocalizedString(base::StringId::SingleInstanceCaption, 128);
    const std::u16string text = base::LoadLocalizedString(base::StringId::SingleInstanceText, 256);
    ShowMessageBox(caption, text, MessageBoxButtonSet::Ok, MessageBoxIcon::Information, {});
    return false;
}

LRESULT CALLBACK StartupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // Not passed on, since the default handling would destroy the window and leave g_startupWindow
    // with a dead handle.
    if (message == WM_CLOSE) {
        AbortStartup();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void CreateStartupWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = StartupWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kStartupWindowClass;
    // A class left from an earlier registration is good enough. After any other error the handle
    // stays null, which StartupWindow returns as it is.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    g_startupWindow = ::CreateWindowExW(WS_EX_TOOLWINDOW, kStartupWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, instance, nullptr);
}

HWND StartupWindow() { return g_startupWindow; }

bool IsControlKeyDown() {
    // The high bit says that the key is down at this moment; the other bits are ignored.
    return (::GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0 || (::GetAsyncKeyState(VK_RCONTROL) & 0x8000) != 0;
}

bool AskToStartInSafeMode() {
    const std::u16string caption = base::LoadLocalizedString(base::StringId::SafeModeQuestionCaption, 1024);
    const std::u16string heading = base::LoadLocalizedString(base::StringId::SafeModeQuestionHeading, 1024);
    const std::u16string body = base::LoadLocalizedString(base::StringId::SafeModeQuestionText, 1024);
    MessageBoxOptions options;
    options.heading = heading;
    // Safe mode takes an explicit Yes; any other result means a normal start.
    options.defaultButton = kResultNo;
    return ShowMessageBox(caption, body, MessageBoxButtonSet::YesNo, MessageBoxIcon::Warning, options) == kResultYes;
}

void AbortStartup() {
    // When the request is not newly accepted, the dialogs are left alone.
    if (!MarkStartupAbortRequested()) return;
    dialogs::SuppressDialogsOnCurrentThread();
}

void DestroyStartupWindow() {
    // Cleared even if no window was ever created. A second call finds a null handle and destroys
    // nothing.
    StartupInProgress = false;
    if (g_startupWindow) {
        ::DestroyWindow(g_startupWindow);
        g_startupWindow = nullptr;
    }
}

}  // namespace vn::app
