/*
 * Asks for passwords in two dialogs, one to enter an existing password and one to set or change
 * it. Each function builds its rows, gives the host a command handler and blocks in Run. On id 1
 * the handler reads the edit controls while the window still exists, moves the text into a local
 * of the function and ends the dialog with 1. The function hands that local out only when Run
 * returned 1 and the handler filled it. Strings holding passwords are wiped explicitly, because
 * destroying a string does not clear its memory.
 */
#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Presentation/Dialogs/Win32/PasswordDialogsWin32.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {
namespace {

using dialogs::DialogHost;
using dialogs::DialogIcon;
using dialogs::DialogRow;

DialogRow PasswordEditRow(std::int32_t rowId, std::int32_t controlId, std::u16string label, bool visible = true) {
    DialogRow row = dialogs::MakeEditRow(rowId, std::move(label), true);
    row.controlId = controlId;
    // The same limit sizes the buffer in ReadDialogItemTextWiped, so a password of full length is
    // read without truncation. Change both together.
    row.maxLength = kPasswordMaxLength;
    row.visible = visible;
    return row;
}

// Takes and returns the row by value, so a freshly made row can be given its control id inside the
// push_back call.
DialogRow WithControl(DialogRow row, std::int32_t controlId) {
    row.controlId = controlId;
    return row;
}

dialogs::DialogOptions PasswordDialogOptions(WindowHandle owner) {
    dialogs::DialogOptions options;
    options.owner = owner;
    options.placement = dialogs::DialogPlacement::PrimaryMonitor;
    options.bringToFront = false;
    options.width = 420;
    // Must differ from 1, the result both dialogs read as confirmed.
    options.cancelResult = 2;
    return options;
}

}  // namespace

// Reads through a stack buffer and clears it with SecureZeroMemory, which the compiler may not
// drop as a dead store. The returned string still holds the password, so wiping that one is the
// caller's duty. An empty or missing control gives an empty string.
std::u16string ReadDialogItemTextWiped(HWND dialog, int controlId) {
    wchar_t buffer[kPasswordMaxLength + 1] = {};
    int count = ::GetDlgItemTextW(dialog, controlId, buffer, static_cast<int>(std::size(buffer)));
    if (count < 0) count = 0;
    std::u16string text(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(count));
    ::SecureZeroMemory(buffer, sizeof buffer);
    return text;
}

std::optional<std::u16string> ShowEnterPasswordDialog(WindowHandle owner, bool showRetryLine, unsigned promptTextId) {
    std::vector<DialogRow> rows;
    rows.push_back(WithControl(dialogs::MakeTextRow(kPasswordPromptRow, PasswordPromptText(promptTextId)), 2001));
    rows.push_back(WithControl(dialogs::MakeIconRow(kPasswordRetryRow, DialogIcon::Error,
                                                    base::LoadLocalizedString(base::StringId::EnterPasswordRetryLine),
                                                    showRetryLine),
                               2002));
    rows.push_back(PasswordEditRow(kPasswordEditRow, kPasswordEditControl, {}));
    rows.push_back(MakeOkCancelButtonRow());

    // Declared before the host because the handler keeps a reference to it.
    std::optional<std::u16string> entered;
    dialogs::DialogHandlers handlers;
    handlers.OnCommand = [&entered](DialogHost& host, std::int32_t id) {
        if (id != 1) return false;
        std::u16string text = ReadDialogItemTextWiped(host.Window(), host.GetControlId(kPasswordEditRow));
        // A value left by an earlier command is wiped first, since emplace would destroy the old
        // string without clearing it.
        if (entered) config::WipeText(*entered);
        entered.emplace();
        config::MoveText(*entered, text);
        ::EndDialog(host.Window(), 1);
        return true;
    };
    DialogHost host(base::LoadLocalizedString(base::StringId::EnterPasswordTitle), std::move(rows),
                    PasswordDialogOptions(owner), std::move(handlers));
    const std::int64_t result = host.Run();
    // An empty password still counts as entered: the optional has a value, and only nullopt means
    // that nothing was confirmed.
    if (result == 1 && entered) return entered;
    if (entered) config::WipeText(*entered);
    return std::nullopt;
}

// Both modes share one set of rows. Set mode hides the current password row and leaves that field
// of the result empty.
PasswordDialogResult ShowSetOrChangePasswordDialog(WindowHandle owner, PasswordDialogMode mode) {
    const bool change = mode == PasswordDialogMode::Change;
    std::vector<DialogRow> rows;
    rows.push_back(WithControl(
        dialogs::MakeTextRow(kPasswordPromptRow, base::LoadLocalizedString(change ? base::StringId::ChangePasswordIntro
                                                                                  : base::StringId::SetPasswordIntro)),
        2011));
    rows.push_back(WithControl(dialogs::MakeIconRow(2, DialogIcon::Warning,
                                                    base::LoadLocalizedString(base::StringId::PasswordNoRecoveryWarning), true),
                               2012));
    rows.push_back(PasswordEditRow(kCurrentPasswordRow, kCurrentPasswordControl,
                                   base::LoadLocalizedString(base::StringId::CurrentPasswordLabel), change));
    rows.push_back(PasswordEditRow(kNewPasswordRow, kNewPasswordControl,
                                   base::LoadLocalizedString(base::StringId::NewPasswordLabel)));
    rows.push_back(PasswordEditRow(kConfirmPasswordRow, kConfirmPasswordControl,
                                   base::LoadLocalizedString(base::StringId::ConfirmPasswordLabel)));
    // Starts hidden and without text; showMessage below fills it when an entry is refused.
    rows.push_back(WithControl(dialogs::MakeIconRow(kPasswordMessageRow, DialogIcon::Error, {}, false), 2019));
    rows.push_back(MakeOkCancelButtonRow());

    PasswordDialogResult result;
    dialogs::DialogHandlers handlers;
    // In Set mode the current password row is hidden, so the focus starts on the new password.
    handlers.OnInit = [change](DialogHost& host) { host.FocusRow(change ? kCurrentPasswordRow : kNewPasswordRow, false); };
    handlers.OnCommand = [&result, mode, change](DialogHost& host, std::int32_t id) {
        if (id != 1) return false;
        HWND window = host.Window();
        std::u16string current =
            change ? ReadDialogItemTextWiped(window, host.GetControlId(kCurrentPasswordRow)) : std::u16string{};
        std::u16string fresh = ReadDialogItemTextWiped(window, host.GetControlId(kNewPasswordRow));
        std::u16string confirmation = ReadDialogItemTextWiped(window, host.GetControlId(kConfirmPasswordRow));
        // Declared after the three strings and therefore destroyed before them, on every way out
        // of the handler, including the refusals.
        const config::ScopedWipe wipeCurrent(current), wipeFresh(fresh), wipeConfirmation(confirmation);
        // The text and the visible flag are set before Relayout, so that the new layout makes room
        // for the message.
        const auto showMessage = [&host](base::StringId text) {
            host.SetRowText(kPasswordMessageRow, base::LoadLocalizedString(text));
            const int index = dialogs::FindRowIndex(host.Rows(), kPasswordMessageRow);
            if (index >= 0) host.Rows()[static_cast<std::size_t>(index)].visible = true;
            host.Relayout(false);
        };
        // A refused entry returns without ending the dialog, so the user can correct it. The
        // current password is not checked here, only passed on to the caller.
        switch (CheckPasswordEntry(mode, fresh, confirmation)) {
            case PasswordEntryCheck::Mismatch: showMessage(base::StringId::PasswordMismatchText); return true;
            case PasswordEntryCheck::EmptyPassword: showMessage(base::StringId::PasswordEmptyText); return true;
            case PasswordEntryCheck::Accepted: break;
        }
        config::MoveText(result.currentPassword, current);
        config::MoveText(result.newPassword, fresh);
        result.accepted = true;
        ::EndDialog(window, 1);
        return true;
    };
    DialogHost host(base::LoadLocalizedString(change ? base::StringId::ChangePasswordTitle : base::StringId::SetPasswordTitle),
                    std::move(rows), PasswordDialogOptions(owner), std::move(handlers));
    // Anything but a confirmed run gives a fresh, empty result with accepted at its default.
    if (host.Run() != 1 || !result.accepted) return PasswordDialogResult{};
    return result;
}

}  // namespace vn::app
