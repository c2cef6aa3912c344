// The program end to end: the Load event's body runs at start-up, and what it prints or how it fails
// reaches the output streams' log files in the prefix's temporary folder (read while the program runs:
// shutdown deletes them). Every program run holds the desktop lock, and so do the other tests that
// write these files, so no two of them meet in the folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "App/Win32/OutputLogSupport.h"

namespace vn::testing {
namespace {

std::string LoadEventConfig(std::string_view engine, std::string_view body, config::MessageAction systemAction,
                            std::uint32_t loadTimeoutMs = 10000) {
    config::Settings settings;
    settings.general.load_script_timeout_ms = loadTimeoutMs;
    settings.general.splash_display_duration_ms = 0;
    settings.general.ahk_enabled = true;
    settings.general.ahk_executable_path = base::ToUtf16(TestBinaryFolder() + L"\\VantrelAutoHotkeyStandIn.exe");
    settings.general.system_message_action = systemAction;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody(engine, body);
    }
    return config::SerializeConfig(settings);
}

TEST(ActionOutputProgram, AnAutoHotkeyLoadBodyPrintsOnTheUserStream) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(LoadEventConfig("ahk", "print hello from load\nprint second line\n",
                                            config::MessageAction::DoNothing));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> expected{"AHK: VN_ActionName := \"Global_Event_load\"", "AHK: VN_AppGroupName := \"\"",
                                            "AHK: VN_TriggerKind := \"None\"", "AHK: hello from load",
                                            "AHK: second line"};
    EXPECT_TRUE(Eventually([&] { return LogLines(temp, L"Vantrel.PrintOutput.log").size() >= expected.size(); }, 20s, 20ms));
    EXPECT_EQ(StampedLines(temp, L"Vantrel.PrintOutput.log"), expected);
    EXPECT_TRUE(LogLines(temp, L"Vantrel.SystemOutput.log").empty());
    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_FALSE(temp.ReadFile(L"Vantrel.PrintOutput.log"));  // shutdown deletes the logs
}

TEST(ActionOutputProgram, AScriptLoadBodyThatDoesNotParseIsReportedOnceOnTheSystemStream) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(LoadEventConfig("script", "x = ;", config::MessageAction::ShowMessageBox));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    const std::string parseFailed = base::Utf16ToUtf8(base::EnglishText(base::StringId::ActionScriptParseFailed));
    EXPECT_TRUE(Eventually([&] { return LogLines(temp, L"Vantrel.SystemOutput.log").size() >= 2; }, 20s, 20ms));
    // The message action shows the report in a message box; answering it starts nothing more.
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(base::ToWide(base::Utf8ToUtf16(parseFailed))), std::wstring::npos) << box->text;
    EXPECT_TRUE(ProgramRun::PressButton(box->window, 1));
    // Room for a chain of message actions, which must not start.
    std::this_thread::sleep_for(1500ms);
    const auto lines = LogLines(temp, L"Vantrel.SystemOutput.log");
    ASSERT_EQ(lines.size(), 2u);
    // Line 314 and the compiler's message under it.
    EXPECT_EQ(WithoutStamp(lines[0]), parseFailed);
    EXPECT_EQ(lines[1].rfind("Line 1: ", 0), 0u) << lines[1];
    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

// A value a script keeps persistently survives the program: each start counts one more, and the count
// is in storage.toml beside config.toml after exit.
TEST(ActionOutputProgram, APersistentCountGrowsByOneWithEachStart) {
    DesktopLock desktop;
    TempFolder temp;
    PortableInstall install(LoadEventConfig(
        "script", "UtilityPrint(StringFromNumber(StorageIncrementPersistentValue(\"starts\", 1), 0, false));",
        config::MessageAction::DoNothing));
    ASSERT_TRUE(install.Ready());
    for (const std::string expected : {"1", "2"}) {
        SCOPED_TRACE(expected);
        temp.DeleteLogs();
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        HWND window = run->WaitForWindow(L"Vantrel", 30s);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Eventually([&] { return !LogLines(temp, L"Vantrel.PrintOutput.log").empty(); }, 20s, 20ms));
        EXPECT_EQ(StampedLines(temp, L"Vantrel.PrintOutput.log"), std::vector<std::string>{expected});
        EXPECT_TRUE(LogLines(temp, L"Vantrel.SystemOutput.log").empty());
        ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
        ASSERT_TRUE(ProgramRun::PostClose(window));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    const auto stored = install.Folder().ReadFile(L"storage.toml");
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("starts = 2"), std::string::npos) << *stored;
}

// A Load body still running at its time-out asks whether to keep waiting; No hands it to the runner:
// start-up goes on, and closing the program stops the run (the waiting AutoHotkey process is ended).
TEST(ActionOutputProgram, ALoadBodyPastItsTimeoutRunsOnWhileStartUpFinishes) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(LoadEventConfig("ahk", "print started\nsleep 60000\nprint never\n",
                                            config::MessageAction::DoNothing, 300));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    // Past the time-out the user is asked whether to keep waiting; No lets start-up go on.
    const auto question = run->WaitForMessageBox(20s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->caption, base::ToWide(base::EnglishText(base::StringId::LoadScriptWaitCaption)));
    ASSERT_TRUE(ProgramRun::PressButton(question->window, IDNO));
    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);  // start-up did not wait a minute
    EXPECT_TRUE(Eventually([&] { return StampedLines(temp, L"Vantrel.PrintOutput.log").size() >= 4; }, 20s, 20ms));
    const auto lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "AHK: started");
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

// A window of this test process for the program's Load body to work on: it appears when asked and
// lives until it is closed.
class TargetWindowThread {
public:
    void Open() {
        thread_ = std::thread([this] {
            HWND w = ::CreateWindowExW(0, L"STATIC", L"VnE2E Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 500, 400,
                                       nullptr, nullptr, nullptr, nullptr);
            window_.store(w);
            while (::IsWindow(w)) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                MSG message;
                while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
            }
        });
    }
    HWND Window() const { return window_.load(); }
    ~TargetWindowThread() {
        if (HWND w = window_.load()) ::PostMessageW(w, WM_CLOSE, 0, 0);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<HWND> window_{nullptr};
    std::thread thread_;
};

// The Window builtins in the real program: a Load body waits for another process's window, moves,
// resizes and snaps it, finds it by title and by process, marks it with a text property, prints what
// it saw and waits for the window to close.
TEST(ActionOutputProgram, ALoadBodyWorksOnAnotherProcessesWindow) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    const char* body =
        "w = WindowWaitFor(\"^VnE2E Target$\", 30000);\n"
        "WindowMoveTo(w, 120, 80);\n"
        "WindowResizeTo(w, 400, 300);\n"
        "byTitle = WindowFindByTitle(\"vne2e target\");\n"
        "byProcess = WindowFromProcessId(WindowGetProcessId(w));\n"
        "if (byTitle == w && byProcess == w) UtilityPrint(\"found\"); else UtilityPrint(\"not found\");\n"
        "UtilityPrint(\"moved \" + StringFromNumber(WindowGetX(w), 0, false) + \" \" + StringFromNumber(WindowGetY(w), 0, false)"
        " + \" \" + StringFromNumber(WindowGetWidth(w), 0, false));\n"
        "WindowSnap(w, SnapPosition.TopLeft);\n"
        "WindowSetPropertyText(w, \"VnMark\", \"marked\");\n"
        "UtilityPrint(\"mark \" + WindowGetPropertyText(w, \"VnMark\"));\n"
        "if (WindowWaitClose(w, 30000)) UtilityPrint(\"closed\"); else UtilityPrint(\"still open\");\n";
    // Start-up waits for the body (a minute at most), so no keep-waiting question comes between.
    PortableInstall install(LoadEventConfig("script", body, config::MessageAction::DoNothing, 60000));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);
    TargetWindowThread target;
    std::this_thread::sleep_for(300ms);  // the body is waiting by now
    target.Open();
    EXPECT_TRUE(Eventually([&] { return StampedLines(temp, L"Vantrel.PrintOutput.log").size() >= 3; }, 30s, 20ms));
    RECT r{};
    ::GetWindowRect(target.Window(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(::GetPropW(target.Window(), L"VnMark") != nullptr, true);
    ::PostMessageW(target.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Eventually([&] { return StampedLines(temp, L"Vantrel.PrintOutput.log").size() >= 4; }, 20s, 20ms));
    EXPECT_EQ(StampedLines(temp, L"Vantrel.PrintOutput.log"),
              (std::vector<std::string>{"found", "moved 120 80 400", "mark marked", "closed"}));
    EXPECT_TRUE(LogLines(temp, L"Vantrel.SystemOutput.log").empty());
    ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
