// The program's own boxes are the dialog engine's: owner-drawn buttons on the engine's surface, light by
// default and dark when the theme follows Windows and Windows asks for dark applications; they answer
// keys typed on the desktop.
#include <gtest/gtest.h>

#include <thread>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Support/Win32/AppsTheme.h"

namespace vn::testing {
namespace {

TEST(DialogThemeProgram, TheSecondCopysBoxIsTheEnginesInTheSystemTheme) {
    const struct {
        const char* name;
        std::optional<DWORD> appsUseLightTheme;
        COLORREF background;
        WORD key;
    } kRows[] = {
        {"light by default, Esc answers", std::nullopt, RGB(0xF4, 0xF2, 0xEF), VK_ESCAPE},
        {"dark when Windows asks for it, Enter answers", 0, RGB(0x17, 0x16, 0x1A), VK_RETURN},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ScopedAppsTheme theme(row.appsUseLightTheme);
        PortableInstall install;
        ASSERT_TRUE(install.Ready());
        auto first = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(first);
        HWND mainWindow = first->WaitUntilStarted();
        ASSERT_NE(mainWindow, nullptr);

        auto second = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(second);
        const auto box = second->WaitForMessageBox(20s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, base::ToWide(base::EnglishText(base::StringId::SingleInstanceText)));
        HWND ok = ::GetDlgItem(box->window, IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(::GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        BringToFront(box->window);
        ::RedrawWindow(box->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(ScreenPixel(box->window, {3, 3}), row.background);
        TypeKeyInto(box->window, row.key);
        EXPECT_EQ(second->WaitForExit(10s), 0u);

        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(first->WaitForExit(20s), 0u);
    }
}

}  // namespace
}  // namespace vn::testing
