// The Shell, System and Snippet builtins end to end: a click after start-up runs the mouse_left global
// event, whose script captures the console helper's output and exit code, starts the window helper
// through the shell, finds and ends it by its executable's name, reads machine facts, shows a toast
// (a balloon on the notification-area icon under Wine) and runs a configured snippet, printing each
// answer to the User log, which is read while the program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Win32/ClickScriptSettings.h"
#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

// Forward slashes: the script's texts then need no escapes, and Windows takes either.
std::string HelperPath(const wchar_t* name) {
    std::string path = base::Utf16ToUtf8(base::AsUtf16(TestBinaryFolder() + L"\\" + name));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ShellScript() {
    const std::string console = HelperPath(L"VantrelConsoleHelper.exe");
    const std::string window = HelperPath(L"VantrelWindowHelper.exe");
    return "out = ShellRunAndGetOutput(\"\\\"" + console + "\\\" out 68656C6C6F exit 7\", 20000);\n"
           "UtilityPrint(\"capture: \" + out);\n"
           "UtilityPrint(\"exit: \" + StringFromNumber(ShellGetLastExitCode(), 0, true));\n"
           "if (ShellRunProgram(\"" + window + "\", \"E2EHelper\", ShellVerb.Open, WindowStyle.Normal, false))"
           " UtilityPrint(\"started\");\n"
           "n = 0;\n"
           "for (tries = 0; n == 0 && tries < 100; tries = tries + 1) {"
           " UtilityWait(100); n = ShellEnumerateProcessIdsByExecutableRegex(\"^vantrelwindowhelper.exe$\"); }\n"
           "if (n > 0 && ShellTerminateProcess(ShellGetEnumeratedProcessIdAt(0))) UtilityPrint(\"ended\");\n"
           "UtilityPrint(\"expanded: \" + ShellExpandEnvironmentVariables(\"%SystemRoot%\"));\n"
           "UtilityPrint(\"documents: \" + ShellGetKnownFolder(KnownFolder.Documents));\n"
           "UtilityPrint(\"computer: \" + SystemGetComputerName());\n"
           "UtilityPrint(\"build: \" + StringFromNumber(SystemGetOsBuild(), 0, true));\n"
           "if (ShellShowToast(\"Vantrel\", \"end-to-end toast\")) UtilityPrint(\"toast: true\"); else UtilityPrint(\"toast: false\");\n"
           "if (SnippetExecuteScript(\"greet\")) UtilityPrint(\"snippet: true\"); else UtilityPrint(\"snippet: false\");\n";
}

std::string ShellClickConfig() {
    config::Settings settings = ClickScriptSettings(ShellScript());
    config::Snippet greet;
    greet.id = "snippet-greet";
    greet.name = "greet";
    greet.body = config::MakeActionBody("script", "UtilityPrint(\"in snippet\");");
    settings.snippets.push_back(greet);
    return config::SerializeConfig(settings);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST(ShellBuiltinsProgram, AClickRunsTheShellSystemAndSnippetBuiltins) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    TargetWindow target;
    PortableInstall install(ShellClickConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    PrimeAndClick(target);

    std::vector<std::string> lines;
    EXPECT_TRUE(Eventually(
        [&] {
            lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
            return HasLine(lines, "snippet: ");
        },
        60s, 50ms));
    for (const std::string& line : lines) std::printf("[ user log ] %s\n", line.c_str());
    EXPECT_TRUE(HasLine(lines, "capture: hello"));
    EXPECT_TRUE(HasLine(lines, "exit: 7"));
    EXPECT_TRUE(HasLine(lines, "started"));
    EXPECT_TRUE(HasLine(lines, "ended"));
    EXPECT_TRUE(HasLine(lines, "expanded: C:\\windows") || HasLine(lines, "expanded: C:\\Windows"));
    EXPECT_TRUE(HasLine(lines, "documents: C:\\"));
    EXPECT_TRUE(HasLine(lines, "computer: ") && !HasLine(lines, "computer: \n"));
    EXPECT_TRUE(HasLine(lines, "build: 18362"));
    EXPECT_TRUE(HasLine(lines, "toast: true"));
    EXPECT_TRUE(HasLine(lines, "in snippet"));
    EXPECT_TRUE(HasLine(lines, "snippet: true"));
    ProgramRun::PostClose(window);
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
