/*
 * Holds the parts of the password dialogs that need no window: the result that carries the
 * passwords, the button row, the check made on OK and the prompt text.
 */
#include "Presentation/Dialogs/PasswordDialogs.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

// The source loses its accepted flag, so a moved-from result no longer reads as an accepted entry.
PasswordDialogResult::PasswordDialogResult(PasswordDialogResult&& other) noexcept : accepted(other.accepted) {
    config::MoveText(currentPassword, other.currentPassword);
    config::MoveText(newPassword, other.newPassword);
    other.accepted = false;
}

PasswordDialogResult& PasswordDialogResult::operator=(PasswordDialogResult&& other) noexcept {
    // Without this test, a self-assignment would clear its own accepted flag below.
    if (this == &other) return *this;
    accepted = other.accepted;
    config::MoveText(currentPassword, other.currentPassword);
    config::MoveText(newPassword, other.newPassword);
    other.accepted = false;
    return *this;
}

PasswordDialogResult::~PasswordDialogResult() {
    config::WipeText(currentPassword);
    config::WipeText(newPassword);
}

dialogs::DialogRow MakeOkCancelButtonRow() {
    return dialogs::MakeButtonRow(
        kPasswordButtonRow,
        {dialogs::DialogButton{1, base::LoadLocalizedString(base::StringId::PasswordDialogOk), true, true},
         dialogs::DialogButton{2, base::LoadLocalizedString(base::StringId::PasswordDialogCancel), false, false}});
}

// The mismatch is tested first. Two empty texts pass it: Set then answers EmptyPassword, while
// Change accepts them as a request to remove the protection.
PasswordEntryCheck CheckPasswordEntry(PasswordDialogMode mode, std::u16string_view newPassword,
                                      std::u16string_view confirmation) {
    if (newPassword != confirmation) return PasswordEntryCheck::Mismatch;
    if (mode != PasswordDialogMode::Change && newPassword.empty()) return PasswordEntryCheck::EmptyPassword;
    return PasswordEntryCheck::Accepted;
}

std::u16string PasswordPromptText(unsigned promptTextId) {
    return base::LoadLocalizedString(promptTextId, u"This file is password-protected. Enter the password to continue.");
}

}  // namespace vn::app
