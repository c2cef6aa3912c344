// Script prompts end to end: Vantrel.exe holds the right button as its draw button; an upward right drag
// sent from this (other) process shows the hint box beside the cursor while the button is held, and the
// release runs the "up" action's script: a display message at the top centre, a list picker, an input
// box and a popup menu, each answered with keys from here, their answers printed to the User stream. And a
// screen capture that an action takes while the hint is still shown leaves the hint out.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/UpGestureSettings.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Win32/MessagePump.h"

namespace vn::testing {
namespace {

std::string PromptScript() {
    return "id = UIShowDisplayMessage(\"Vantrel\", \"Answering prompts\", 0, 1.0, Location.TopCenter, \"Segoe UI\", 14,"
           " true, false, \"Segoe UI\", 12, false, false, \"white\", \"#202020\", 15, true, TextAlign.Center,"
           " TextAlign.Center);\n"
           "UtilityPrint(\"picked: \" + StringFromNumber(UIShowListPicker(\"Open which program?\", \"Launcher\","
           " \"Calculator\\nPaint\\nNotepad\"), 0, true));\n"
           "UtilityPrint(\"typed: \" + UIShowInputBox(\"Name:\", \"Input\", \"\"));\n"
           "UtilityPrint(\"menu: \" + StringFromNumber(UIShowMenu(\"A\\n-\\nB\"), 0, true));\n"
           "UICloseDisplayMessage(id);\n"
           "UtilityPrint(\"done\");\n";
}

std::string PromptConfig() {
    const config::Settings settings = UpGestureSettings("Prompts", config::MakeActionBody("script", PromptScript()));
    return config::SerializeConfig(settings);
}

HWND VisibleWindowOf(const ProgramRun& run, const wchar_t* className) {
    for (HWND window : TopLevelWindowsOf(run.ProcessId()))
        if (WindowClassName(window) == className && ::IsWindowVisible(window)) return window;
    return nullptr;
}

HWND WaitVisible(const ProgramRun& run, const wchar_t* className, std::chrono::milliseconds timeout = 15s) {
    HWND found = nullptr;
    PumpUntil([&] { return (found = VisibleWindowOf(run, className)) != nullptr; }, timeout);
    return found;
}

void Tap(WORD key) { SendPumping({Key(key, false), Key(key, true)}); }

// Focuses the target and primes the program's hook with a move before a stroke.
void FocusAndPrime(TargetWindow& target) {
    target.Focus();
    SendPumping({Mouse(0, POINT{300, 300})});
    PumpFor(500ms);
}

// The screen as a PNG beside the test's temporary files, for a person to look at.
void SaveScreen(const std::wstring& path) {
    HDC screen = ::GetDC(nullptr);
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    scripting::SaveBitmapToImageFile(bitmap, base::AsUtf16(path), scripting::ImageFileFormat::Png);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST(ScriptPromptsProgram, AnUpDragShowsTheHintAndItsScriptAnswersEveryPrompt) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(PromptConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    TargetWindow target;
    FocusAndPrime(target);

    constexpr int kX = 450;
    DrawUpStroke(kX);
    HWND hint = WaitVisible(*run, L"VantrelHintWindow", 5s);
    ASSERT_NE(hint, nullptr) << "the hint shows while the button is held";
    RECT hintRect{};
    ::GetWindowRect(hint, &hintRect);
    // Beside the stroke's latest point (the anchor), 12 pixels off one of its corners; the hook may
    // not have seen the very last move yet, so the anchor is somewhere on the drag's upper part.
    EXPECT_TRUE(hintRect.left == kX + 12 || hintRect.right == kX - 12) << hintRect.left << "," << hintRect.right;
    EXPECT_GT(hintRect.bottom, 250);
    EXPECT_LT(hintRect.top, 650);
    SaveScreen(L"Z:\\tmp\\vn-hint-e2e.png");
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kX, 300})});

    HWND message = WaitVisible(*run, L"VNDisplayMessageWindow");
    ASSERT_NE(message, nullptr);
    RECT messageRect{};
    ::GetWindowRect(message, &messageRect);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(messageRect.top, work.top + 16);
    EXPECT_LE(std::abs((messageRect.left + messageRect.right) - (work.left + work.right)), 1);

    HWND picker = WaitVisible(*run, L"#32770");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(WindowText(picker), L"Launcher");
    ASSERT_TRUE(BringToFront(picker));
    Tap('P');
    Tap('A');
    Tap(VK_RETURN);
    PumpUntil([&] { return !::IsWindow(picker); }, 5s);

    HWND input = WaitVisible(*run, L"#32770");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(WindowText(input), L"Input");
    ASSERT_TRUE(BringToFront(input));
    Tap('A');
    Tap('B');
    Tap('C');
    Tap(VK_RETURN);
    PumpUntil([&] { return !::IsWindow(input); }, 5s);

    ASSERT_NE(WaitVisible(*run, L"#32768"), nullptr);
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    Tap(VK_RETURN);

    EXPECT_TRUE(PumpUntil([&] { return HasLine(StampedLines(temp, L"Vantrel.PrintOutput.log"), "done"); }, 20s));
    const std::vector<std::string> lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
    EXPECT_TRUE(HasLine(lines, "picked: 1"));
    EXPECT_TRUE(HasLine(lines, "typed: abc"));
    EXPECT_TRUE(HasLine(lines, "menu: 1"));
    EXPECT_TRUE(PumpUntil([&] { return VisibleWindowOf(*run, L"VNDisplayMessageWindow") == nullptr; }, 5s));

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

// How many pixels of the picture have exactly this colour.
int PixelsOfColour(const std::wstring& path, COLORREF colour) {
    HBITMAP bitmap = scripting::LoadImageFileAsBitmap(base::AsUtf16(path));
    if (!bitmap) return -1;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    int count = 0;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) count += ::GetPixel(dc, x, y) == colour ? 1 : 0;
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    return count;
}

// A capture taken while the hint box is on screen (kept after the release) leaves the box out: the
// capture hides the program's own hint first.
TEST(HintCaptureProgram, AScreenCaptureLeavesTheShownHintOut) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const std::wstring picture = install.Folder().File(L"screen.png");
    std::string escaped;
    for (const wchar_t c : picture) {
        if (c == L'\\') escaped += '\\';
        escaped += static_cast<char>(c);
    }
    config::Settings settings = UpGestureSettings(
        "Capture", config::MakeActionBody("script", "UtilityPrint(StringFormat(\"saved {0}{1}\", CaptureSaveRegion(\"" +
                                                        escaped + "\", 0, 0, 1280, 800), \"\"));\n"));
    settings.hint_window.background_color_argb = 0xFFFF00FF;  // a colour nothing else on the screen has
    settings.hint_window.keep_after_release_ms = 2000;         // still shown when the action captures
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", config::SerializeConfig(settings)));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    TargetWindow target;
    FocusAndPrime(target);

    DrawUpStroke(450);
    HWND hint = WaitVisible(*run, L"VantrelHintWindow", 5s);
    ASSERT_NE(hint, nullptr) << "the hint shows while the button is held";
    SaveScreen(L"Z:\\tmp\\vn-hint-before-capture.png");
    EXPECT_GT(PixelsOfColour(L"Z:\\tmp\\vn-hint-before-capture.png", RGB(255, 0, 255)), 100) << "the box is on screen";
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{450, 300})});

    EXPECT_TRUE(PumpUntil([&] { return HasLine(StampedLines(temp, L"Vantrel.PrintOutput.log"), "saved true"); }, 20s));
    EXPECT_EQ(PixelsOfColour(picture, RGB(255, 0, 255)), 0);
    EXPECT_FALSE(::IsWindowVisible(hint));

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
