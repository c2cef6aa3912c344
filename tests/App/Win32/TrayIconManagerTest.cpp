// The tray icon with the real notification-area calls of Wine: the icon is added with the state recorded
// before, follows the state's picture and tooltip, and goes away; and the consent record's registry value.
#include <gtest/gtest.h>
#include <windows.h>

#include "App/Shell/TrayModel.h"
#include "App/Win32/LicenseConsent.h"
#include "App/Win32/TrayIconManager.h"
#include "Harness/ProgramHarness.h"

namespace vn::app {
namespace {

// Wine's standalone tray window, shown while any icon is in it.
HWND VisibleTrayIcon() {
    HWND tray = ::FindWindowW(nullptr, L"Wine System Tray");
    if (!tray || !::IsWindowVisible(tray)) return nullptr;
    return ::FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr);
}

TEST(TrayIconManager, AddsFollowsTheStateAndRemovesTheIcon) {
    vn::testing::DesktopLock desktop;  // the tray window is shared with the program tests
    ASSERT_TRUE(desktop.Held());
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"tray owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    TrayIconManager tray;
    // Before the icon exists only the state is recorded.
    tray.SetTooltip(static_cast<std::uint32_t>(TrayState::Disabled), u"Games");
    EXPECT_FALSE(tray.IconAdded());
    EXPECT_EQ(tray.TooltipText(), u"v.n - auto-disabled (Games)");

    // The pictures are Vantrel.exe's icon groups 200-203.
    HMODULE pictures = ::LoadLibraryExW((vn::testing::TestBinaryFolder() + L"\\Vantrel.exe").c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(pictures, nullptr);
    ASSERT_TRUE(tray.Add(pictures, owner));
    EXPECT_TRUE(tray.IconAdded());
    EXPECT_TRUE(tray.HasWindow());
    EXPECT_NE(VisibleTrayIcon(), nullptr);

    tray.RefreshTooltip(true);
    EXPECT_EQ(tray.TooltipText(), u"v.n - auto-disabled (Games)\nKeeping the computer awake");
    tray.SetPasswordOperationRunning(true);
    EXPECT_EQ(tray.TooltipText(), u"v.n - applying password...\nKeeping the computer awake");
    tray.SetPasswordOperationRunning(false);
    tray.RefreshTooltip(false);
    tray.SetTooltip(static_cast<std::uint32_t>(TrayState::RecordingMacro), u"");
    EXPECT_EQ(tray.State(), 5u);
    EXPECT_EQ(tray.TooltipText(), u"v.n - recording macro");

    // After an Explorer restart the icon is added again (or kept, when the shell still has it).
    EXPECT_TRUE(tray.AddAgainAfterTaskbarCreated());

    tray.Remove();
    EXPECT_FALSE(tray.IconAdded());
    ::FreeLibrary(pictures);
    EXPECT_FALSE(tray.HasWindow());
    EXPECT_FALSE(tray.AddAgainAfterTaskbarCreated());  // no owner any more
    ::DestroyWindow(owner);
}

TEST(TrayIconManager, AStatePictureThatCannotBeLoadedChangesNothing) {
    vn::testing::DesktopLock desktop;
    ASSERT_TRUE(desktop.Held());
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"tray owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    TrayIconManager tray;
    // The test program has no tray pictures: the icon is added without one, and no state change lands.
    ASSERT_TRUE(tray.Add(::GetModuleHandleW(nullptr), owner));
    tray.SetTooltip(static_cast<std::uint32_t>(TrayState::Training), u"");
    EXPECT_EQ(tray.State(), 0u);
    EXPECT_EQ(tray.TooltipText(), u"v.n - active");
    tray.Remove();
    ::DestroyWindow(owner);
}

TEST(LicenseConsent, TheRecordedVersionRoundTrips) {
    vn::testing::DesktopLock desktop;  // the program tests set and clear this value too
    ASSERT_TRUE(desktop.Held());
    ASSERT_TRUE(vn::testing::SetLicenseConsent(vn::testing::LicenseConsent::NotGiven));
    EXPECT_FALSE(ReadAcceptedLicenseTermsVersion());
    ASSERT_TRUE(WriteAcceptedLicenseTermsVersion(kLicenseTermsVersion));
    EXPECT_EQ(ReadAcceptedLicenseTermsVersion(), kLicenseTermsVersion);
    // Accepted before: no dialog is shown.
    EXPECT_TRUE(EnsureLicenseTermsAccepted());
}

}  // namespace
}  // namespace vn::app
