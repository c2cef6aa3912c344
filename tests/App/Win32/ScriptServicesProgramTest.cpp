// The program end to end with the script services: a Load body sets up a timer that appends the tick
// count three times, half a second apart, a folder watch whose script appends a line for a change, and
// a serial monitor on COM7 that answers every line with "pong"; all keep running after the Load run has
// ended. The monitor is set up and checked only under the serial rig (scripts/serial-rig.sh), which
// puts a device on COM7.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/SerialRig.h"

namespace vn::testing {
namespace {

using namespace std::chrono_literals;

std::string LoadBodyConfig(const std::string& body) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", body);
    }
    return config::SerializeConfig(settings);
}

// A fresh folder under the system's temporary folder, with forward slashes so that script texts need no
// escapes.
std::string FreshTempFolder(const char* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, path);
    std::string folder = base::Utf16ToUtf8(base::AsUtf16(std::wstring_view(path, length))) + name;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::wstring wide = base::ToWide(base::Utf8ToUtf16(folder));
    ::CreateDirectoryW(wide.c_str(), nullptr);
    return folder;
}

std::string ReadAll(const std::string& path) {
    base::UniqueFile file(::CreateFileW(base::ToWide(base::Utf8ToUtf16(path)).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    if (!file) return {};
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
    return bytes;
}

std::vector<std::string> Entries(const std::string& text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(';', start)) != std::string::npos; start = end + 1)
        entries.push_back(text.substr(start, end - start));
    return entries;
}

TEST(ScriptServicesProgram, ALoadBodyStartsATimerAndAFolderWatchThatOutliveIt) {
    DesktopLock desktop;
    const std::string base = FreshTempFolder("vn-services-e2e");
    const std::string watched = FreshTempFolder("vn-services-e2e/watched");
    const std::string ticks = base + "/ticks.txt";
    const std::string changes = base + "/changes.txt";
    ::DeleteFileW(base::ToWide(base::Utf8ToUtf16(ticks)).c_str());
    ::DeleteFileW(base::ToWide(base::Utf8ToUtf16(changes)).c_str());
    // The script language has no line-break escape: entries end in ";".
    std::string body =
        "TimerCreate(\"tick\", 0, 500, 3, \"FileAppendText(\\\"" + ticks +
        "\\\", StringFromNumber(UtilityGetTickCount(), 0, true) + \\\";\\\");\");\n"
        "FolderWatchCreate(\"w\", \"" + watched + "\", false, 1, \"FileAppendText(\\\"" + changes +
        "\\\", \\\"watch;\\\");\");\n";
    if (RigFolder())
        body += "SerialMonitorCreate(\"ping\", \"COM7\", 9600, 0, 8, 0, \"\", "
                "\"SerialWriteTextLine(\\\"COM7\\\", \\\"pong\\\", 9600);\");\n";
    PortableInstall install(LoadBodyConfig(body));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Eventually([&] { return Entries(ReadAll(ticks)).size() >= 3; }, 20s, 20ms)) << ReadAll(ticks);
    std::this_thread::sleep_for(1200ms);
    const std::vector<std::string> entries = Entries(ReadAll(ticks));
    ASSERT_EQ(entries.size(), 3u) << "the timer ends after its third run";
    // The ticks are read inside the runs, whose start on a busy machine lags the timer by a varying
    // amount: each gap is loosely about 500 ms, the whole span close to 1000 ms.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const long long gap = std::stoll(entries[i]) - std::stoll(entries[i - 1]);
        EXPECT_GE(gap, 200) << "about 500 ms apart: " << ReadAll(ticks);
        EXPECT_LE(gap, 3000) << "about 500 ms apart: " << ReadAll(ticks);
    }
    EXPECT_GE(std::stoll(entries[2]) - std::stoll(entries[0]), 900) << ReadAll(ticks);

    const std::string made = watched + "/made.txt";
    base::UniqueFile file(::CreateFileW(base::ToWide(base::Utf8ToUtf16(made)).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    file.Reset();
    EXPECT_TRUE(Eventually([&] { return ReadAll(changes) == "watch;"; }, 10s, 20ms)) << ReadAll(changes);

    if (RigFolder()) {
        PeerPort device;
        ASSERT_TRUE(device.Open());
        ASSERT_TRUE(device.Send("ping\r\n"));
        EXPECT_NE(device.Receive("pong\r\n", 10s).find("pong\r\n"), std::string::npos) << device.Receive("", 0ms);
    }

    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    ::DeleteFileW(base::ToWide(base::Utf8ToUtf16(made)).c_str());
}

}  // namespace
}  // namespace vn::testing
