// The program with a password-protected config.toml: the password dialog at start, three wrong
// passwords leading to the load-failure flow, and the protected backup an exit leaves.
#include <gtest/gtest.h>

#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::testing {
namespace {

std::wstring English(base::StringId id) { return base::ToWide(base::EnglishText(id)); }

std::string ProtectedConfig(std::u16string password) {
    config::Settings settings;
    settings.renderer_plugin = "protected";
    return config::EncryptProtectedBytes(config::SerializeConfig(settings), std::move(password), 1000).value_or("");
}

// Waits for the password dialog, types the password into its edit and presses OK.
void EnterPassword(const ProgramRun& run, const wchar_t* password) {
    const auto dialog = run.WaitForMessageBox(20s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, English(base::StringId::EnterPasswordTitle));
    ASSERT_TRUE(::SetDlgItemTextW(dialog->window, 2003, password));
    ASSERT_TRUE(ProgramRun::PressButton(dialog->window, IDOK));
    ASSERT_TRUE(Eventually([&] { return !::IsWindow(dialog->window); }, 20s));
}

TEST(ProtectedConfigProgram, ThreeWrongPasswordsOpenTheLoadFailureFlow) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const std::string file = ProtectedConfig(u"right");
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", file));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    EnterPassword(*run, L"one");
    EnterPassword(*run, L"two");
    EnterPassword(*run, L"three");
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(English(base::StringId::ConfigLoadFailedHeading)), std::wstring::npos);
    // The details are in the load-failure dialog's read-only text box.
    EXPECT_NE(ChildTexts(box->window).find(L"the password was entered incorrectly too many times"), std::wstring::npos);
    ASSERT_TRUE(ProgramRun::PressButton(box->window, 1003));  // "Close Vantrel"
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), file);
}

TEST(ProtectedConfigProgram, TheRightPasswordStartsTheProgramAndAnExitLeavesAProtectedBackup) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", ProtectedConfig(u"right")));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    EnterPassword(*run, L"wrong");
    EnterPassword(*run, L"right");
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(run->WaitUntilNoWindow(L"Vantrel.Startup", 20s));
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(config::IsProtectedFile(base::ToUtf16(install.Folder().File(L"config.toml"))));
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(install.Folder().File(L"Backup\\config.*Z.toml").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_TRUE(config::IsProtectedFile(base::ToUtf16(install.Folder().File(std::wstring(L"Backup\\") + found.cFileName))));
}

}  // namespace
}  // namespace vn::testing
