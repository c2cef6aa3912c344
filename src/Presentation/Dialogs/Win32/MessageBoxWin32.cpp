// Message boxes and message dialogs on the dialog engine, with the system message box standing in when
// the dialog cannot be created.
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"

namespace vn::app {
namespace {

// Builds the MessageBoxW flags by joining one value from each group: buttons, icon, default
// button, foreground. For example YesNoCancel with the Question icon and default index 1 gives 0x3
// | 0x20 | 0x100 = 0x123.
UINT FallbackType(MessageBoxButtonSet set, MessageBoxIcon icon, int defaultIndex, bool bringToFront) {
    UINT type = MB_OK;
    switch (set) {
        case MessageBoxButtonSet::OkCancel: type = MB_OKCANCEL; break;
        case MessageBoxButtonSet::YesNo: type = MB_YESNO; break;
        case MessageBoxButtonSet::YesNoCancel: type = MB_YESNOCANCEL; break;
        case MessageBoxButtonSet::RetryCancel: type = MB_RETRYCANCEL; break;
        case MessageBoxButtonSet::AbortRetryIgnore: type = MB_ABORTRETRYIGNORE; break;
        case MessageBoxButtonSet::Ok:
        case MessageBoxButtonSet::Close: break;  // the system box has no Close button: OK stands in
    }
    switch (icon) {
        case MessageBoxIcon::Information: type |= MB_ICONINFORMATION; break;
        case MessageBoxIcon::Warning: type |= MB_ICONWARNING; break;
        case MessageBoxIcon::Error: type |= MB_ICONERROR; break;
        case MessageBoxIcon::Question: type |= MB_ICONQUESTION; break;
        case MessageBoxIcon::None: break;
    }
    // The index counts from 0. Index 0 needs no flag, because the system box takes its first
    // button as the default.
    if (defaultIndex == 1) type |= MB_DEFBUTTON2;
    if (defaultIndex == 2) type |= MB_DEFBUTTON3;
    if (bringToFront) type |= MB_SETFOREGROUND;
    return type;
}

}  // namespace

int ShowMessageBox(std::u16string_view caption, std::u16string_view text, MessageBoxButtonSet set,
                   MessageBoxIcon icon, const MessageBoxOptions& options) {
    dialogs::DialogOptions dialogOptions;
    dialogOptions.owner = options.owner;
    dialogOptions.placement = dialogs::DialogPlacement::OwnerMonitor;
    dialogOptions.bringToFront = options.bringToFront;
    dialogOptions.width = 420;
    dialogOptions.cancelResult = EffectiveCancelResult(set, options);
    dialogs::DialogHost host(std::u16string(caption), BuildMessageBoxRows(text, set, icon, options), dialogOptions, {});
    const std::int64_t result = host.Run();
    // -1 is reserved for a dialog that failed to run, so a button id or cancel result of -1 would
    // wrongly bring up the system box as well.
    if (result != -1) return static_cast<int>(result);

    // The system box has one text field, so heading and body are joined. The copies also supply
    // the terminating null that a string view does not promise.
    const std::wstring fallbackText = base::ToWide(JoinHeadingAndBody(options.heading, text));
    const std::wstring title = base::ToWide(caption);
    const UINT type = FallbackType(set, icon, DefaultButtonIndex(set, options.defaultButton), options.bringToFront);
    const int answer = ::MessageBoxW(static_cast<HWND>(options.owner), fallbackText.c_str(), title.c_str(), type);
    // A Close set was shown with an OK button, so its answer is translated back to the result the
    // caller knows. Other answers pass unchanged, including the 0 MessageBoxW returns on failure.
    if (set == MessageBoxButtonSet::Close && answer == IDOK) return kResultClose;
    return answer;
}

// No system box stands in here: the -1 of a failed run reaches the caller, who has to handle it.
std::int32_t MessageDialog::Show() const {
    dialogs::DialogOptions dialogOptions;
    dialogOptions.owner = owner;
    dialogOptions.placement = dialogs::DialogPlacement::OwnerMonitor;
    dialogOptions.bringToFront = bringToFront;
    dialogOptions.width = 420;
    dialogOptions.cancelResult = cancelResult;
    dialogOptions.defaultControlId = defaultId;
    dialogs::DialogHost host(title, BuildRows(), dialogOptions, {});
    return static_cast<std::int32_t>(host.Run());
}

}  // namespace vn::app
