// Message boxes shown with the system's MessageBoxW until the program's own dialog engine takes over;
// the button sets, icons, default button and results are the same either way.
#include <windows.h>

#include "App/Shell/MessageBox.h"
#include "App/Win32/DialogAbort.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

// The return after the switch covers a value outside the enum, which gets a plain OK box.
UINT ButtonFlags(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok: return MB_OK;
        case MessageBoxButtons::OkCancel: return MB_OKCANCEL;
        case MessageBoxButtons::YesNo: return MB_YESNO;
        case MessageBoxButtons::YesNoCancel: return MB_YESNOCANCEL;
        case MessageBoxButtons::RetryCancel: return MB_RETRYCANCEL;
        case MessageBoxButtons::AbortRetryIgnore: return MB_ABORTRETRYIGNORE;
        case MessageBoxButtons::Close: return MB_OK;  // the system box has no Close button: OK stands in
    }
    return MB_OK;
}

UINT IconFlags(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::None: return 0;
        case MessageBoxIcon::Information: return MB_ICONINFORMATION;
        case MessageBoxIcon::Warning: return MB_ICONWARNING;
        case MessageBoxIcon::Error: return MB_ICONERROR;
        case MessageBoxIcon::Question: return MB_ICONQUESTION;
    }
    return 0;
}

// The button's position in the set is also the index into kFlags, so a set may hold at most three
// buttons. When the wanted id is second in the list, i is 1 and MB_DEFBUTTON2 comes back. An id
// that is not in the set falls back to the first button.
UINT DefaultButtonFlag(MessageBoxButtons buttons, int defaultButton) {
    static constexpr UINT kFlags[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    const ButtonIds ids = ButtonsOf(buttons);
    for (int i = 0; i < ids.count; ++i)
        if (ids.ids[i] == defaultButton) return kFlags[i];
    return MB_DEFBUTTON1;
}

}  // namespace

int ShowMessageBox(std::u16string_view caption, std::u16string_view body, MessageBoxButtons buttons,
                   MessageBoxIcon icon, const MessageBoxOptions& options) {
    // Worked out before any box opens, because an abort, the modal scope and a failed box all need
    // it.
    const int cancelResult = EffectiveCancelResult(buttons, options);
    if (dialogs::IsDialogAbortRequested()) return cancelResult;

    const std::wstring text = base::ToWide(JoinHeadingAndBody(options.heading, body));
    const std::wstring title = base::ToWide(caption);
    UINT type = ButtonFlags(buttons) | IconFlags(icon) | DefaultButtonFlag(buttons, options.defaultButton);
    if (options.bringToForeground) type |= MB_SETFOREGROUND;

    int result;
    {
        // The inner block ends the scope as soon as MessageBoxW returns, before the result is
        // translated.
        dialogs::ModalDialogScope scope(cancelResult);
        result = ::MessageBoxW(static_cast<HWND>(options.owner), text.c_str(), title.c_str(), type);
    }
    // MessageBoxW returns 0 when the box could not be shown. That is no button's id, so the caller
    // gets the cancel result.
    if (result == 0) return cancelResult;
    // ButtonFlags put OK in place of Close, so the answer is mapped back here.
    if (buttons == MessageBoxButtons::Close && result == IDOK) return kResultClose;
    return result;
}

}  // namespace vn::app
