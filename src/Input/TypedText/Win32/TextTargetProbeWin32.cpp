/*
 * Looks at the window in front to learn whether an input method is open there and whether the
 * focus is in a password edit. Both questions start from the thread that owns the window, and a
 * missing window or a failed query answers false.
 */
#include <windows.h>
#include <imm.h>

#include <cwctype>
#include <string_view>

#include "Input/TypedText/TypedTextMatchQueue.h"

namespace vn::input {
namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    return true;
}

class Win32TextTargetProbe final : public ITextTargetProbe {
public:
    WindowHandle ForegroundWindow() const override { return ::GetForegroundWindow(); }

    bool IsImeOpen(WindowHandle handle) const override {
        HWND window = static_cast<HWND>(handle);
        if (!window) return false;
        const HKL layout = ::GetKeyboardLayout(::GetWindowThreadProcessId(window, nullptr));
        // The low ten bits of a layout handle hold its primary language: a low word of 0x0411
        // gives 0x11, which goes on to the input method query.
        const unsigned language = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(layout) & 0x3FF);
        if (language != 0x11 && language != 0x12 && language != 0x04) return false;
        HWND ime = ::ImmGetDefaultIMEWnd(window);
        if (!ime) return false;
        DWORD_PTR open = 0;
        // A hung or slow input method window costs about 20 ms at most; a send that fails or times
        // out returns 0 and counts as closed.
        const LRESULT sent = ::SendMessageTimeoutW(ime, WM_IME_CONTROL, 0x0005 /* IMC_GETOPENSTATUS */, 0,
                                                   SMTO_BLOCK | SMTO_ABORTIFHUNG, 20, &open);
        return sent != 0 && open != 0;
    }

    bool FocusIsPasswordEdit(WindowHandle handle) const override {
        HWND window = static_cast<HWND>(handle);
        if (!window) return false;
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus) return false;
        // Style bits in this range mean something else in other window classes, so the class name
        // is tested as well.
        if ((::GetWindowLongW(info.hwndFocus, GWL_STYLE) & ES_PASSWORD) == 0) return false;
        wchar_t name[64] = {};
        const int length = ::GetClassNameW(info.hwndFocus, name, 64);
        const std::wstring_view cls(name, length > 0 ? static_cast<std::size_t>(length) : 0);
        // "Edit" must be the whole name, while the others are prefixes because suffixes vary:
        // "RichEdit20W" passes, "EditorPane" does not.
        return (cls.size() == 4 && StartsWithNoCase(cls, L"Edit")) || StartsWithNoCase(cls, L"RichEdit") ||
               StartsWithNoCase(cls, L"WindowsForms10.EDIT.");
    }

    InputTime Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const ITextTargetProbe& PlatformTextTargetProbe() {
    static const Win32TextTargetProbe probe;
    return probe;
}

}  // namespace vn::input
