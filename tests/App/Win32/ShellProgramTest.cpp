// The program end to end: the version gate, the single-instance guard, the Safe Mode question, closing
// during start-up, and forged private messages.
#include <gtest/gtest.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"

namespace vn::testing {
namespace {

using base::StringId;

std::wstring English(base::StringId id) { return base::ToWide(base::EnglishText(id)); }

TEST(ShellProgram, RefusesWindowsOlderThan1809WithExitCode1150) {
    constexpr wchar_t kExeName[] = L"VantrelOldWindows.exe";
    ScopedWineWindowsVersion windows7(kExeName, L"win7");
    ASSERT_TRUE(windows7.Applied());
    PortableInstall install(std::nullopt, kExeName);
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, English(base::StringId::VersionGateCaption));
    EXPECT_EQ(box->text,
              L"Vantrel requires Windows 10 version 1809 (build 17763) or later. This PC is running Windows build "
              L"7601.\n\nUpdate Windows, then start Vantrel again.");
    EXPECT_EQ(run->FindWindowOfClass(L"Vantrel.Startup"), nullptr);  // refused before anything started
    ASSERT_TRUE(ProgramRun::PressButton(box->window, IDOK));
    EXPECT_EQ(run->WaitForExit(10s), 1150u);
}

// One running copy: it ignores forged private messages, refuses a second copy without being
// contacted, and closes with exit code 0.
TEST(ShellProgram, OneCopyRunsIgnoresForgedMessagesAndClosesCleanly) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    auto first = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(first);
    HWND mainWindow = first->WaitForWindow(L"Vantrel", 20s);
    ASSERT_NE(mainWindow, nullptr);

    // Any process may post to our window: values that would be heap pointers to a careless receiver.
    int local = 0;
    const LPARAM kGarbage[] = {1, 0x10, static_cast<LPARAM>(0xDEADBEEF), -1, reinterpret_cast<LPARAM>(&local),
                               static_cast<LPARAM>(0x00007FF612345678)};
    const WPARAM kWParams[] = {0, 1, 0x1234};
    for (UINT offset = 0; offset < 0x40; ++offset)
        for (const LPARAM lParam : kGarbage)
            for (const WPARAM wParam : kWParams) ::PostMessageW(mainWindow, WM_APP + offset, wParam, lParam);
    EXPECT_TRUE(ProgramRun::Responds(mainWindow, 10s));
    EXPECT_TRUE(first->Running());

    auto second = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(second);
    const auto box = second->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, English(base::StringId::SingleInstanceCaption));
    EXPECT_EQ(box->text, English(base::StringId::SingleInstanceText));
    EXPECT_EQ(second->FindWindowOfClass(L"Vantrel"), nullptr);
    ASSERT_TRUE(ProgramRun::PressButton(box->window, IDOK));
    EXPECT_EQ(second->WaitForExit(10s), 0u);

    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(ProgramRun::Responds(mainWindow, 10s));
    // Closed once start-up has finished (the start-up window is gone): the normal close path.
    ASSERT_TRUE(first->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(first->WaitForExit(20s), 0u);
}

TEST(ShellProgram, HoldingControlAsksForSafeMode) {
    enum class Answer { No, CloseStartupWindow };
    const struct {
        const char* name;
        WORD key;
        Answer answer;
    } kRows[] = {
        {"left Ctrl, No starts normally", VK_LCONTROL, Answer::No},  // then the session ends
        {"right Ctrl, closing the start-up window ends start-up", VK_RCONTROL, Answer::CloseStartupWindow},
    };
    const std::wstring expectedText =
        English(base::StringId::SafeModeQuestionHeading) + L"\n\n" + English(base::StringId::SafeModeQuestionText);
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PortableInstall install;
        ASSERT_TRUE(install.Ready());
        std::optional<KeyHold> control;
        control.emplace(row.key);
        ASSERT_TRUE(control->Pressed());
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        const auto box = run->WaitForMessageBox(20s);
        control.reset();  // released once the question is up
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, English(base::StringId::SafeModeQuestionCaption));
        EXPECT_EQ(box->text, expectedText);
        EXPECT_EQ(run->FindWindowOfClass(L"Vantrel"), nullptr);

        if (row.answer == Answer::No) {
            ASSERT_TRUE(ProgramRun::PressButton(box->window, IDNO));
            HWND mainWindow = run->WaitForWindow(L"Vantrel", 20s);
            ASSERT_NE(mainWindow, nullptr);
            // Running normally; this copy leaves through the end of the Windows session.
            ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
            ASSERT_TRUE(::PostMessageW(mainWindow, WM_ENDSESSION, FALSE, 0));  // the session goes on
            EXPECT_TRUE(ProgramRun::Responds(mainWindow, 10s));
            ASSERT_TRUE(::PostMessageW(mainWindow, WM_ENDSESSION, TRUE, 0));
            EXPECT_EQ(run->WaitForExit(20s), 0u);
        } else {
            HWND startupWindow = run->FindWindowOfClass(L"Vantrel.Startup");
            ASSERT_NE(startupWindow, nullptr);
            ASSERT_TRUE(ProgramRun::PostClose(startupWindow));
            // Start-up ends before any main window exists.
            std::optional<DWORD> exitCode;
            bool sawMainWindow = false;
            for (int i = 0; i < 400 && !exitCode; ++i) {
                sawMainWindow = sawMainWindow || run->FindWindowOfClass(L"Vantrel") != nullptr;
                exitCode = run->WaitForExit(50ms);
            }
            EXPECT_EQ(exitCode, 0u);
            EXPECT_FALSE(sawMainWindow);
        }
    }
}

}  // namespace
}  // namespace vn::testing
