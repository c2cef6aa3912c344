// The Mouse and Keyboard builtins' system calls, each one call (or a short fixed sequence) deep; every
// decision is made in the portable handlers.
#include <windows.h>

#include <array>
#include <vector>

#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Input/LastFocusWindow.h"
#include "Input/Win32/MonitorQueries.h"

namespace vn::scripting {
namespace {

// Goes through uintptr_t, since an integer must be pointer-sized to become a handle and back
// without loss.
HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle FromHwnd(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// The shared system cursors in the order CursorShape numbers them from Arrow (3) on. Shared cursors
// stay loaded for the life of the process, so they are loaded once.
const std::array<HCURSOR, 14>& SystemCursors() {
    // The lambda runs once, on first use; other threads arriving meanwhile wait for it to finish.
    static const std::array<HCURSOR, 14> cursors = [] {
        const LPCWSTR ids[] = {IDC_ARROW, IDC_IBEAM,  IDC_WAIT,   IDC_APPSTARTING, IDC_CROSS,
                               IDC_HAND,  IDC_HELP,   IDC_NO,     IDC_SIZEALL,     IDC_SIZENS,
                               IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_UPARROW};
        std::array<HCURSOR, 14> loaded{};
        // A cursor that fails to load leaves a null entry, which CursorShape skips, so the later
        // shapes keep their numbers.
        for (std::size_t i = 0; i < loaded.size(); ++i) loaded[i] = ::LoadCursorW(nullptr, ids[i]);
        return loaded;
    }();
    return cursors;
}

class Win32InputPlatform final : public IInputPlatform {
public:
    // The duration must not be negative: -1 ms would turn into the DWORD value that means wait
    // forever.
    void Sleep(std::chrono::milliseconds duration) override { ::Sleep(static_cast<DWORD>(duration.count())); }
    std::uint64_t TickCount() override { return ::GetTickCount64(); }

    // The top bit tells whether the key is down at this moment, whichever thread has the input;
    // KeyState below follows the messages the calling thread has taken from its queue.
    std::int16_t AsyncKeyState(int virtualKey) override { return ::GetAsyncKeyState(virtualKey); }
    std::int16_t KeyState(int virtualKey) override { return ::GetKeyState(virtualKey); }

    bool ButtonsSwapped() override { return ::GetSystemMetrics(SM_SWAPBUTTON) != 0; }
    std::optional<input::ScreenPoint> CursorPosition() override {
        POINT point{};
        if (!::GetCursorPos(&point)) return std::nullopt;
        return input::ScreenPoint{point.x, point.y};
    }
    bool SetCursorPosition(input::ScreenPoint point) override { return ::SetCursorPos(point.x, point.y) != FALSE; }
    bool ClipCursor(const std::optional<input::ScreenRect>& rect) override {
        // A null rectangle is how the system is told to let the cursor move freely again.
        if (!rect) return ::ClipCursor(nullptr) != FALSE;
        const RECT clip{rect->left, rect->top, rect->right, rect->bottom};
        return ::ClipCursor(&clip) != FALSE;
    }
    std::int64_t CursorShape() override {
        CURSORINFO info{};
        // GetCursorInfo fails unless the size is filled in first.
        info.cbSize = sizeof(info);
        if (!::GetCursorInfo(&info)) return 0;                                     // Unknown
        // Tested before the lookup, because a cursor that isn't showing may still carry a handle.
        if ((info.flags & CURSOR_SHOWING) == 0 || info.hCursor == nullptr) return 2;  // Hidden
        const auto& cursors = SystemCursors();
        // The position in the table gives the constant: IDC_ARROW at 0 answers 3, IDC_HAND at 5
        // answers 8, IDC_UPARROW at 13 answers 16. Reordering the table changes what scripts see.
        for (std::size_t i = 0; i < cursors.size(); ++i)
            if (cursors[i] != nullptr && cursors[i] == info.hCursor) return static_cast<std::int64_t>(3 + i);
        return 1;  // Custom
    }
    std::optional<int> MouseSpeed() override {
        int speed = 0;
        if (!::SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0)) return std::nullopt;
        return speed;
    }
    bool SetMouseSpeed(int speed, bool broadcast) override {
        // The new speed travels in pvParam as an integer value, not a pointer.
        return ::SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(speed)),
                                       broadcast ? SPIF_SENDCHANGE : 0) != FALSE;
    }

    bool IsWindow(WindowHandle window) override { return window != WindowHandle::Null && ::IsWindow(ToHwnd(window)); }
    std::optional<app::ClientOrigin> ClientOriginWithDpi(WindowHandle window) override {
        return app::GetClientOriginWithDpi(ToHwnd(window));
    }
    WindowHandle LastFocusWindow() override { return FromHwnd(static_cast<HWND>(input::LastFocusWindow())); }
    WindowHandle ForegroundRootWindow() override {
        const HWND foreground = ::GetForegroundWindow();
        // GetAncestor needs a real window, and there may be no foreground window while activation
        // is changing hands.
        if (foreground == nullptr) return WindowHandle::Null;
        return FromHwnd(::GetAncestor(foreground, GA_ROOT));
    }
    bool SendAppCommand(WindowHandle target, std::uint32_t command) override {
        DWORD_PTR answer = 0;
        // Nonzero means the target handled the message in time; what it answered is dropped. A
        // hung target or one destroyed meanwhile gives false instead of holding the run for the
        // full second. The shift puts the command in the high word: 5 travels as 0x50000.
        return ::SendMessageTimeoutW(ToHwnd(target), WM_APPCOMMAND, reinterpret_cast<WPARAM>(ToHwnd(target)),
                                     static_cast<LPARAM>(command) << 16, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, 1000,
                                     &answer) != 0;
    }

    std::uintptr_t ForegroundKeyboardLayout() override {
        // With no foreground window the thread id is 0, and GetKeyboardLayout then answers for the
        // calling thread.
        const DWORD thread = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
        return reinterpret_cast<std::uintptr_t>(::GetKeyboardLayout(thread));
    }
    std::optional<std::uintptr_t> WindowKeyboardLayout(WindowHandle window) override {
        if (!IsWindow(window)) return std::nullopt;
        const DWORD thread = ::GetWindowThreadProcessId(ToHwnd(window), nullptr);
        // The window can vanish after the check above. Going on with 0 would report the run
        // thread's own layout as the window's.
        if (thread == 0) return std::nullopt;
        return reinterpret_cast<std::uintptr_t>(::GetKeyboardLayout(thread));
    }
    std::uint16_t KeyScan(char16_t unit, std::uintptr_t layout) override {
        // The system's -1 for "no key" becomes 0xFFFF in the cast. On a US layout 'A' gives
        // 0x0141: key 0x41 with Shift.
        return static_cast<std::uint16_t>(::VkKeyScanExW(static_cast<WCHAR>(unit), reinterpret_cast<HKL>(layout)));
    }
    std::vector<std::uintptr_t> InstalledKeyboardLayouts() override {
        std::array<HKL, 64> layouts{};
        // Returns how many entries were filled in, so a failure (0) gives an empty list.
        const int count = ::GetKeyboardLayoutList(static_cast<int>(layouts.size()), layouts.data());
        std::vector<std::uintptr_t> result;
        for (int i = 0; i < count; ++i) result.push_back(reinterpret_cast<std::uintptr_t>(layouts[i]));
        return result;
    }
    bool PostLayoutRequest(WindowHandle window, std::uintptr_t layout) override {
        // True means only that the request was queued; the window may still refuse or ignore the
        // change.
        return ::PostMessageW(ToHwnd(window), WM_INPUTLANGCHANGEREQUEST, 0, static_cast<LPARAM>(layout)) != FALSE;
    }
    std::uint32_t LocaleNameToLcid(std::u16string_view name) override {
        // Copied because a view needn't end in a null, which the system call relies on.
        const std::wstring text(name.begin(), name.end());
        return ::LocaleNameToLCID(text.c_str(), 0);
    }
    std::u16string LcidToLocaleName(std::uint16_t languageId) override {
        std::array<wchar_t, LOCALE_NAME_MAX_LENGTH> buffer{};
        const int length = ::LCIDToLocaleName(MAKELCID(languageId, SORT_DEFAULT), buffer.data(),
                                              static_cast<int>(buffer.size()), 0);
        // The length counts the closing null: "en-US" gives 6 and 5 units are kept. 0 is a failure
        // and 1 an empty name, and both answer empty.
        if (length <= 1) return {};
        return std::u16string(buffer.data(), buffer.data() + length - 1);
    }
};

}  // namespace

IInputPlatform& PlatformInputPlatform() {
    static Win32InputPlatform platform;
    return platform;
}

}  // namespace vn::scripting
