#pragma once
// The controller of this test process is initialised once for all suites that use it. Its configuration
// is portable, beside the test executable, so the tests never touch the user's application-data folder:
// portable.txt and a config.toml holding the default record are written there first, and removed when
// the process ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "App/Shell/StartupState.h"
#include "Base/Text/Utf.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/MainWindow.h"
#include "Storage/ConfigStore.h"
#include "Support/Win32/MessagePump.h"
#include "Harness/ProgramHarness.h"

namespace vn::app::testing {

using vn::testing::PumpUntil;

inline std::wstring TestConfigPath() { return vn::testing::TestBinaryFolder() + L"\\config.toml"; }

inline bool WriteTestFile(const std::wstring& path, std::string_view bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

inline std::optional<std::string> ReadTestFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

// The default record as the program writes it.
inline std::string DefaultConfigText() { return config::SerializeConfig(config::Settings{}); }

// Removes the portable configuration again when the process ends. Made before the controller, so it goes
// after it: the controller's own exit flushes its pending saves first.
struct PortableConfigurationCleanup {
    ~PortableConfigurationCleanup() {
        ::DeleteFileW(TestConfigPath().c_str());
        ::DeleteFileW((vn::testing::TestBinaryFolder() + L"\\portable.txt").c_str());
    }
};

// Shuts the controller down once the last case has run, as the program does before it exits. Left to the
// end of the process, the controller would be destroyed with the other statics while its threads still
// run.
class ControllerShutdownAtProgramEnd final : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest&) override { ApplicationController::Instance().Shutdown(false); }
};

inline void InitializeControllerOnce() {
    static bool initialized = false;
    if (initialized) return;
    static PortableConfigurationCleanup cleanup;
    ASSERT_FALSE(IsStartupAborted());
    ASSERT_TRUE(WriteTestFile(vn::testing::TestBinaryFolder() + L"\\portable.txt", ""));
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), DefaultConfigText()));
    // The agreement was accepted before: no consent dialog. Other test processes change the record only
    // under the desktop lock.
    vn::testing::DesktopLock desktop;
    ASSERT_TRUE(desktop.Held());
    ASSERT_TRUE(vn::testing::SetLicenseConsent(vn::testing::LicenseConsent::Accepted));
    ASSERT_TRUE(ApplicationController::Instance().Initialize(::GetModuleHandleW(nullptr)));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ControllerShutdownAtProgramEnd);
    initialized = true;
}

// The in-process controller registers the stop-all hotkey (and any trigger hotkeys) on its main window as
// the program does; the program runs of later tests need those combinations free, or their start-up stops
// at the registration warning.
inline void ReleaseControllerHotkeys() {
    MainWindow* window = ApplicationController::Instance().GetMainWindow();
    if (!window) return;
    ::UnregisterHotKey(window->Window(), 1);
    ::UnregisterHotKey(window->Window(), 2);
    for (int id = 100; id < 200; ++id) ::UnregisterHotKey(window->Window(), id);
}

}  // namespace vn::app::testing
