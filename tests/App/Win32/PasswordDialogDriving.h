#pragma once
// Answering the program's password dialog from a test, as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"

namespace vn::testing {

// Waits for the password dialog, types the password into its edit and presses OK (Cancel for none);
// returns the dialog's texts.
inline std::wstring EnterPassword(const ProgramRun& run, const wchar_t* password) {
    const auto dialog = run.WaitForMessageBox(20s);
    EXPECT_TRUE(dialog);
    if (!dialog) return {};
    EXPECT_EQ(dialog->caption, base::ToWide(base::EnglishText(base::StringId::EnterPasswordTitle)));
    const std::wstring texts = ChildTexts(dialog->window);
    if (password) {
        EXPECT_TRUE(::SetDlgItemTextW(dialog->window, 2003, password));
    }
    EXPECT_TRUE(ProgramRun::PressButton(dialog->window, password ? IDOK : IDCANCEL));
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(dialog->window); }, 20s));
    return texts;
}

}  // namespace vn::testing
