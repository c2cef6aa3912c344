// The launch side of the configuration window on the real system: version resources, the file system,
// registry and environment as the runtime check reads them, and marked windows that are found but not
// trusted unless their process runs the program beside this executable.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"
#include "Harness/ProgramHarness.h"

namespace vn::app {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::TestBinaryFolder;

std::u16string U16(const std::wstring& text) { return base::ToUtf16(text); }

TEST(ConfigWindowLauncherWin32, FileVersionTextReadsTheFixedVersion) {
    EXPECT_EQ(GetFileVersionText(U16(TestBinaryFolder() + L"\\Vantrel.exe")), kOwnVersionText);
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"plain.exe", "not a program"));
    // A file without version information and a missing file both read as an empty text, so callers
    // cannot tell them apart by it.
    EXPECT_EQ(GetFileVersionText(U16(folder.File(L"plain.exe"))), u"");
    EXPECT_EQ(GetFileVersionText(U16(folder.File(L"missing.exe"))), u"");
}

TEST(ConfigWindowLauncherWin32, PlatformReadsFoldersRegistryAndEnvironment) {
    TemporaryFolder folder;
    fs::create_directories(fs::path(folder.Path()) / L"shared" / L"10.0.1");
    fs::create_directories(fs::path(folder.Path()) / L"shared" / L"9.0");
    ASSERT_TRUE(folder.WriteFile(L"shared\\10.txt", "a file is not a version"));
    Win32ConfigWindowPlatform platform;
    const std::u16string shared = U16(folder.File(L"shared"));
    EXPECT_TRUE(platform.DirectoryExists(shared));
    EXPECT_FALSE(platform.FileExists(shared));
    EXPECT_TRUE(platform.FileExists(U16(folder.File(L"shared\\10.txt"))));
    auto names = platform.Subdirectories(shared);
    ASSERT_TRUE(names);
    // The order of a folder listing is not promised, so the names are sorted first. They sort as
    // text, which puts "10.0.1" before "9.0".
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::u16string>{u"10.0.1", u"9.0"}));
    // A missing folder gives no list at all, which is not the same as an empty list.
    EXPECT_FALSE(platform.Subdirectories(U16(folder.File(L"none"))));

    EXPECT_EQ(platform.EnvironmentVariable(u"ProgramW6432"), u"C:\\Program Files");
    // A value of 300 characters is more than the platform reads: it comes back empty, not cut
    // short.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"VN_TEST_LONG_VALUE", std::wstring(300, L'x').c_str()));
    EXPECT_EQ(platform.EnvironmentVariable(u"VN_TEST_LONG_VALUE"), u"");
    ::SetEnvironmentVariableW(L"VN_TEST_LONG_VALUE", nullptr);

    // The installed runtime is found in the 32-bit view of the machine's registry.
    const wchar_t* key = L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64";
    HKEY written = nullptr;
    // Writing below HKEY_LOCAL_MACHINE needs administrator rights, and without them the test ends
    // here. The delete below names the same 32-bit view, or it would look for the key in another
    // place.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &written,
                                nullptr),
              ERROR_SUCCESS);
    const std::wstring location = folder.Path();
    ::RegSetValueExW(written, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                     static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(written);
    EXPECT_EQ(platform.InstalledDotNetLocation(), U16(location));
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
    // With the key gone the location is empty, as it is for a machine without an installed
    // runtime.
    EXPECT_EQ(platform.InstalledDotNetLocation(), u"");
}

TEST(ConfigWindowLauncherWin32, RuntimeBesideTheProgramNeedsBothFrameworks) {
    TemporaryFolder folder;
    // The check looks in dotnet\shared beside the program, with one folder for each framework and
    // one below it for each version.
    const fs::path shared = fs::path(folder.Path()) / L"dotnet" / L"shared";
    fs::create_directories(shared / L"Microsoft.NETCore.App" / L"10.0.1");
    // The registry key is removed first so that the answer rests on the folders made here and not
    // on what an earlier run registered.
    Win32ConfigWindowPlatform platform;
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64", KEY_WOW64_32KEY, 0);
    EXPECT_FALSE(HasDotNetDesktopRuntime(platform, U16(folder.Path())));  // nor is one installed here
    fs::create_directories(shared / L"Microsoft.WindowsDesktop.App" / L"10.0.1");
    EXPECT_TRUE(HasDotNetDesktopRuntime(platform, U16(folder.Path())));
}

// A dialog box of this process showing the text (any for an empty one), or null at the deadline.
HWND WaitForOwnDialog(const std::wstring& text) {
    // 200 tries with 50 ms between them give the box about ten seconds to appear.
    for (int tries = 0; tries < 200; ++tries) {
        // #32770 is the window class Windows gives its dialog boxes, message boxes included. A box
        // that is not visible yet is passed over and found on a later try.
        for (HWND window : testing::TopLevelWindowsOf(::GetCurrentProcessId()))
            if (testing::WindowClassName(window) == L"#32770" && ::IsWindowVisible(window) &&
                testing::ChildTexts(window).find(text) != std::wstring::npos)
                return window;
        ::Sleep(50);
    }
    return nullptr;
}

// A configuration window without version information in a portable folder: the box names its version
// "unknown", and No keeps it from starting.
TEST(ConfigWindowLauncherWin32, AProgramWithoutAVersionIsUnknownAndNoRefusesIt) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"portable.txt", ""));
    ASSERT_TRUE(::CopyFileW((TestBinaryFolder() + L"\\VantrelConsoleHelper.exe").c_str(), folder.File(L"Vantrel.UI.exe").c_str(), FALSE));
    std::optional<bool> allowed;
    // The call does not return until its box is answered, so it runs on a thread of its own while
    // this one finds the box and presses the button.
    std::thread checker([&] { allowed = CanStartConfigWindow(U16(folder.File(L"Vantrel.UI.exe"))); });
    const HWND box = WaitForOwnDialog(L"");
    if (!box) {
        // FAIL returns from the test, and destroying a thread that was not joined would terminate
        // the whole program.
        checker.join();
        FAIL() << "no box was shown";
    }
    // This check must not end the test when it fails: the button still has to be pressed and the
    // thread joined.
    EXPECT_NE(testing::ChildTexts(box).find(L"is version unknown, but Vantrel is version " + base::ToWide(kOwnVersionText)),
              std::wstring::npos)
        << base::Utf16ToUtf8(base::ToUtf16(testing::ChildTexts(box)));
    EXPECT_TRUE(testing::ProgramRun::PressButton(box, IDNO));
    checker.join();
    // The result is read only after the join, so the two threads never touch it at once.
    EXPECT_EQ(allowed, std::optional<bool>(false));
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(ConfigWindowLauncherWin32, AMarkedWindowIsFoundButNotTakenForTheProgram) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VantrelTestMarkedWindow";
    ::RegisterClassW(&windowClass);
    // The window is never shown, so the search by property has to find hidden windows as well.
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowByProperty(L"VantrelTest.NoSuchMark"), nullptr);
    // The value must not be null, because GetPropW returns null for a property that is not there.
    ASSERT_TRUE(::SetPropW(window, L"VantrelTest.Mark", reinterpret_cast<HANDLE>(1)));
    EXPECT_EQ(FindWindowByProperty(L"VantrelTest.Mark"), window);

    // This process runs the test program, not the configuration window beside it.
    DWORD processId = 0;
    // The process is refused, yet its id is still filled in.
    EXPECT_FALSE(OpenConfigWindowProcess(window, processId));
    EXPECT_EQ(processId, ::GetCurrentProcessId());
    // The process id in the name keeps test programs running side by side from sharing kernel
    // objects.
    MmfConfigChannel channel({}, L"VantrelTestLauncher." + std::to_wstring(::GetCurrentProcessId()));
    EXPECT_FALSE(AttachConfigWindow(channel, window));
    // A refused window leaves the channel unstarted.
    EXPECT_FALSE(channel.Running());
    ::RemovePropW(window, L"VantrelTest.Mark");
    ::DestroyWindow(window);
    // The handle names no window any more. The id still holds this process from the call above, so
    // the zero shows that it is reset and not left stale.
    EXPECT_FALSE(OpenConfigWindowProcess(window, processId));
    EXPECT_EQ(processId, 0u);
}

}  // namespace
}  // namespace vn::app
