#pragma once
// The two password dialogs: the enter-password dialog (the password that opens a protected file) and
// the set-or-change dialog (a new password with its confirmation, or the current one and a new one).
// They only collect text; checking a password against a file is the callers' business. Every text read
// from a password edit goes through a buffer that is zeroed afterwards.
//
// Thread: the caller's, which must be able to run a modal dialog.
#include <cstdint>
#include <optional>
#include <string>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app {

enum class PasswordDialogMode : std::int32_t { Set = 0, Change = 1 };

struct PasswordDialogResult {
    bool accepted = false;
    std::u16string currentPassword;  // empty in Set mode
    std::u16string newPassword;      // empty in Change mode: remove the protection
    PasswordDialogResult() = default;
    PasswordDialogResult(const PasswordDialogResult&) = delete;
    PasswordDialogResult& operator=(const PasswordDialogResult&) = delete;
    PasswordDialogResult(PasswordDialogResult&& other) noexcept;
    PasswordDialogResult& operator=(PasswordDialogResult&& other) noexcept;
    ~PasswordDialogResult();  // both passwords are zeroed
};

// Row and control ids of the dialogs.
inline constexpr std::int32_t kPasswordPromptRow = 1;
inline constexpr std::int32_t kPasswordRetryRow = 2;
inline constexpr std::int32_t kPasswordEditRow = 4;
inline constexpr std::int32_t kPasswordButtonRow = 7;
inline constexpr std::int32_t kPasswordEditControl = 2003;
inline constexpr std::int32_t kCurrentPasswordRow = 3;
inline constexpr std::int32_t kNewPasswordRow = 4;
inline constexpr std::int32_t kConfirmPasswordRow = 5;
inline constexpr std::int32_t kPasswordMessageRow = 6;
inline constexpr std::int32_t kCurrentPasswordControl = 2014;
inline constexpr std::int32_t kNewPasswordControl = 2016;
inline constexpr std::int32_t kConfirmPasswordControl = 2018;
inline constexpr std::int32_t kPasswordMaxLength = 255;

// OK (id 1, primary, default) and Cancel (id 2) in row 7.
dialogs::DialogRow MakeOkCancelButtonRow();

// What OK in the set-or-change dialog does with the texts read: nothing (accepted), or the message
// (string id) to show in row 6 while the dialog stays open.
enum class PasswordEntryCheck : std::int32_t { Accepted, Mismatch, EmptyPassword };
PasswordEntryCheck CheckPasswordEntry(PasswordDialogMode mode, std::u16string_view newPassword,
                                      std::u16string_view confirmation);

// The prompt for a string id; the generic prompt when the table has no text for it.
std::u16string PasswordPromptText(unsigned promptTextId);

std::optional<std::u16string> ShowEnterPasswordDialog(WindowHandle owner, bool showRetryLine, unsigned promptTextId);
PasswordDialogResult ShowSetOrChangePasswordDialog(WindowHandle owner, PasswordDialogMode mode);

}  // namespace vn::app
