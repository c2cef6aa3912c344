/*
 * Opens the real password dialogs and plays the user's part from a capture hook, which runs while
 * the dialog is up and receives its DialogHost. The hook fills in edits, issues OK or Cancel and
 * notes what the rows show; the call that opened the dialog then returns the result for the
 * remaining checks. Hooks write to locals captured by reference, so each one is removed before
 * those locals go away.
 */
#include "Presentation/Dialogs/PasswordDialogs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Presentation/Dialogs/Win32/PasswordDialogsWin32.h"

namespace vn::app {
namespace {

using dialogs::DialogHost;

// A negative index means there is no such row and counts as not visible; it is tested first so
// that the cast never turns it into a huge index.
bool RowVisible(DialogHost& host, std::int32_t rowId) {
    const int index = dialogs::FindRowIndex(host.Rows(), rowId);
    return index >= 0 && host.Rows()[static_cast<std::size_t>(index)].visible;
}

void Type(DialogHost& host, std::int32_t rowId, const wchar_t* text) {
    ::SetDlgItemTextW(host.Window(), host.GetControlId(rowId), text);
}

// The hook is static and so shared by all dialogs; clearing it on scope exit keeps a later dialog
// from calling a lambda whose captured locals are gone. The destructor sets an empty hook, not the
// earlier one, so two of these must not be nested.
struct ScopedHook {
    explicit ScopedHook(DialogHost::CaptureHook hook) { DialogHost::SetCaptureHook(std::move(hook)); }
    ~ScopedHook() { DialogHost::SetCaptureHook({}); }
};

TEST(PasswordDialogs, SetModeValidatesBeforeClosing) {
    std::vector<std::u16string> messages;
    bool focusedNew = false;
    // SendMessageW returns only after the dialog has handled OK, so the message row can be read on
    // the next line. The last OK is posted instead: it waits in the queue until the hook has
    // returned.
    ScopedHook hook([&](DialogHost& host) {
        focusedNew = ::GetFocus() == host.GetRowControl(kNewPasswordRow);
        EXPECT_FALSE(RowVisible(host, kCurrentPasswordRow));
        EXPECT_FALSE(RowVisible(host, kPasswordMessageRow));
        ::SendMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);  // both empty
        messages.push_back(host.GetRowText(kPasswordMessageRow));
        Type(host, kNewPasswordRow, L"Secret");
        Type(host, kConfirmPasswordRow, L"secret");  // differs in case only
        ::SendMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
        messages.push_back(host.GetRowText(kPasswordMessageRow));
        EXPECT_TRUE(RowVisible(host, kPasswordMessageRow));
        Type(host, kConfirmPasswordRow, L"Secret");
        ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
    });
    PasswordDialogResult result = ShowSetOrChangePasswordDialog(nullptr, PasswordDialogMode::Set);
    EXPECT_TRUE(focusedNew);
    EXPECT_EQ(messages, (std::vector<std::u16string>{base::LoadLocalizedString(base::StringId::PasswordEmptyText),
                                                     base::LoadLocalizedString(base::StringId::PasswordMismatchText)}));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.newPassword, u"Secret");
    EXPECT_TRUE(result.currentPassword.empty());
}

TEST(PasswordDialogs, ChangeModeAcceptsEmptyNewFieldsAndCancelAfterAMessageIsNotAccepted) {
    bool focusedCurrent = false;
    {
        ScopedHook hook([&](DialogHost& host) {
            focusedCurrent = ::GetFocus() == host.GetRowControl(kCurrentPasswordRow);
            Type(host, kCurrentPasswordRow, L"old");
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
        });
        PasswordDialogResult result = ShowSetOrChangePasswordDialog(nullptr, PasswordDialogMode::Change);
        EXPECT_TRUE(focusedCurrent);
        EXPECT_TRUE(result.accepted);
        EXPECT_EQ(result.currentPassword, u"old");
        EXPECT_TRUE(result.newPassword.empty());
    }
    {
        // The confirm field stays empty against "a", so OK leaves the dialog open and the posted
        // cancel ends it. The typed "a" must not reach the result.
        ScopedHook hook([&](DialogHost& host) {
            Type(host, kNewPasswordRow, L"a");
            ::SendMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
        });
        PasswordDialogResult result = ShowSetOrChangePasswordDialog(nullptr, PasswordDialogMode::Change);
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(result.newPassword.empty());
    }
}

TEST(PasswordDialogs, EnterPasswordKeeps255CharactersAndAnEmptyEditIsAnAnswer) {
    std::wstring pasted(300, L'x');
    {
        // EM_REPLACESEL inserts text as a paste does and is held to the edit's limit, which
        // setting the window text would bypass: 300 characters go in, 255 come back.
        ScopedHook hook([&](DialogHost& host) {
            EXPECT_FALSE(RowVisible(host, kPasswordRetryRow));
            ::SendMessageW(host.GetRowControl(kPasswordEditRow), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pasted.c_str()));
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
        });
        const std::optional<std::u16string> entered = ShowEnterPasswordDialog(nullptr, false, 192);
        ASSERT_TRUE(entered);
        EXPECT_EQ(entered->size(), 255u);
    }
    {
        ScopedHook hook([&](DialogHost& host) {
            EXPECT_TRUE(RowVisible(host, kPasswordRetryRow));
            EXPECT_EQ(host.GetRowText(kPasswordPromptRow),
                      u"This file is password-protected. Enter the password to continue.");
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDOK, 0);
        });
        const std::optional<std::u16string> entered = ShowEnterPasswordDialog(nullptr, true, 59999);
        // An optional holding an empty string means OK on an empty edit, while a cancel gives no
        // value, so the optional itself must be tested, not the length.
        ASSERT_TRUE(entered);
        EXPECT_TRUE(entered->empty());
    }
    {
        ScopedHook hook([&](DialogHost& host) { ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0); });
        EXPECT_FALSE(ShowEnterPasswordDialog(nullptr, false, 192));
    }
}

}  // namespace
}  // namespace vn::app
