// Toasts asked for while the program starts: a Load body's ShellShowToast calls, made before the
// notification-area icon exists, are answered true and shown as a balloon on the icon once it is added.
// Wine has no toast runtime, which the program reports once on the System stream before the balloon
// stands in for every toast.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/WineSystemTray.h"
#include "Base/Win32/UniqueHandle.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

std::string LoadToastConfig() {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.system_message_action = config::MessageAction::DoNothing;
    settings.general.toast_notifications_enabled = true;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody(
            "script",
            "first = ShellShowToast(\"Vantrel is up\", \"Loaded & ready <now>\");\n"
            "second = ShellShowToast(\"A title longer than the sixty-three units a balloon's title field holds\", "
            "\"second & last <toast>\");\n"
            "if (first && second) UtilityPrint(\"load toasts: true\"); else UtilityPrint(\"load toasts: false\");\n");
    }
    return config::SerializeConfig(settings);
}

bool StartsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

std::size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return StartsWith(line, prefix); }));
}

// A balloon: a visible balloon tooltip owned by Wine's notification-area window; null while there is none.
HWND FindBalloon() {
    struct Search {
        HWND tray;
        HWND found;
    } search{FindSystemTray(), nullptr};
    if (!search.tray) return nullptr;
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            wchar_t className[64] = {};
            ::GetClassNameW(window, className, 64);
            if (std::wstring_view(className) == L"tooltips_class32" && ::IsWindowVisible(window) &&
                (::GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) && ::GetWindow(window, GW_OWNER) == s.tray)
                s.found = window;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The balloon's text. The tooltip lives in the shell's process and takes the text's buffer by address, so
// the question and its answer are written and read in that process's memory. (Wine's tooltip has no
// TTM_GETTITLE; the text is its one tool's.)
std::wstring BalloonText(HWND balloon) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(balloon, &processId);
    base::UniqueHandle process(
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return L"(the shell's process could not be opened)";
    constexpr std::size_t kTextOffset = 512;
    constexpr std::size_t kTextUnits = 1024;
    auto* remote = static_cast<char*>(::VirtualAllocEx(process.Get(), nullptr, kTextOffset + kTextUnits * sizeof(wchar_t),
                                                       MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) return L"(no memory in the shell's process)";
    TTTOOLINFOW question{};
    question.cbSize = sizeof question;
    question.lpszText = reinterpret_cast<wchar_t*>(remote + kTextOffset);
    std::wstring text(kTextUnits, L'\0');
    DWORD_PTR answer = 0;
    if (::WriteProcessMemory(process.Get(), remote, &question, sizeof question, nullptr) &&
        ::SendMessageTimeoutW(balloon, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000, &answer) &&
        answer != 0 &&
        ::ReadProcessMemory(process.Get(), remote + kTextOffset, text.data(), text.size() * sizeof(wchar_t), nullptr))
        text.resize(text.find(L'\0'));
    else
        text = L"(the text could not be read)";
    ::VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
    return text;
}

TEST(ToastProgram, ALoadBodysToastsAreShownAsABalloonOnceTheIconIsAdded) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(LoadToastConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);

    EXPECT_TRUE(Eventually(
        [&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "load toasts: true") == 1; }, 30s, 50ms))
        << "print log:\n" << temp.ReadFile(L"Vantrel.PrintOutput.log").value_or("");
    HWND balloon = nullptr;
    EXPECT_TRUE(Eventually([&] { return (balloon = FindBalloon()) != nullptr; }, 20s, 100ms)) << "a balloon on the icon";
    // Both toasts reach the icon when it is added; the later one replaces the first.
    if (balloon) EXPECT_EQ(BalloonText(balloon), L"second & last <toast>");
    const std::vector<std::string> system = StampedLines(temp, L"Vantrel.SystemOutput.log");
    for (const std::string& line : system) std::printf("[ system log ] %s\n", line.c_str());
    EXPECT_EQ(CountStartingWith(system, "ShellShowToast: could not initialize Windows toast notifications: "
                                        "RoGetActivationFactory(Windows.UI.Notifications.ToastNotificationManager) "
                                        "returned 0x80040154"),
              1u);
    EXPECT_EQ(CountStartingWith(system, "ShellShowToast: could not show"), 0u);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
