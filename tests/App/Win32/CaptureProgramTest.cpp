// The Display, Capture and Tray builtins and the gesture relay end to end. The Load body run by
// Vantrel.exe reads the monitor and a pixel of a window of known colour, saves a region of it as PNG and
// JPEG, copies it to the clipboard, shows it and the PNG in two previews and hands both tray requests
// over, printing each answer to the User log. A double-click closes one preview; a drawn "up" gesture
// runs a script that replays the stroke into the window under it; Exit closes the other preview.
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/UpGestureSettings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/BitmapPixels.h"
#include "Support/Win32/ColouredWindow.h"
#include "Support/Win32/MessagePump.h"

namespace vn::testing {
namespace {

// The same colour in two byte orders: a COLORREF keeps red in the lowest byte, so RGB(200, 30, 0)
// is 0x001EC8, while the script's number and the bitmap pixels are compared as 0xRRGGBB, 0xC81E00.
// Change both together.
constexpr COLORREF kColour = RGB(200, 30, 0);
constexpr std::uint32_t kRgb = 0xC81E00;
constexpr COLORREF kFrame = RGB(0, 102, 255);
// Must contain the captured region (x 920 to 960, y 60 to 90) and the point (1000, 120) whose
// colour the Load body reads.
constexpr RECT kColoured{900, 50, 1100, 200};
// Must contain the whole stroke, x 450 from y 600 up to y 300, so that the replay lands in this
// window.
constexpr RECT kDragFrame{150, 100, 750, 700};

// Client positions of the last right press and release seen by RelayWindowProc; -1 means none has
// arrived yet.
std::atomic<LPARAM> g_relayPress{-1}, g_relayRelease{-1};

LRESULT CALLBACK RelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RBUTTONDOWN) g_relayPress = lParam;
    if (message == WM_RBUTTONUP) g_relayRelease = lParam;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A white window of this thread that the drawn gesture is relayed into, and a small one for the tray.
class RelayWindows {
public:
    // The windows belong to the constructing thread, so their messages are handled only while that
    // thread pumps.
    RelayWindows() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RelayWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"VnCaptureRelayWindow";
        ::RegisterClassW(&wc);
        // A bare popup has no border or caption, so its client origin is the frame's top left
        // corner. The relay checks at the end subtract kDragFrame.left and top on that ground.
        drag_ = ::CreateWindowExW(0, wc.lpszClassName, L"relay here", WS_POPUP | WS_VISIBLE, kDragFrame.left,
                                  kDragFrame.top, kDragFrame.right - kDragFrame.left,
                                  kDragFrame.bottom - kDragFrame.top, nullptr, nullptr, wc.hInstance, nullptr);
        // The title is what the Load body passes to WindowFindByTitle; the two must stay the same.
        tray_ = ::CreateWindowExW(0, wc.lpszClassName, L"VnTrayTarget", WS_POPUP | WS_VISIBLE, 1150, 700, 50, 50,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        PumpFor(200ms);
    }
    ~RelayWindows() {
        ::DestroyWindow(drag_);
        ::DestroyWindow(tray_);
    }
    void Focus() {
        ::SetForegroundWindow(drag_);
        PumpFor(200ms);
    }

private:
    HWND drag_ = nullptr;
    HWND tray_ = nullptr;
};

// Forward slashes: the script's texts then need no escapes.
std::string ScriptPath(const std::wstring& path) {
    std::string text = base::Utf16ToUtf8(base::AsUtf16(path));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Each capture, preview and tray call prints its line only when it returns true, so a failure
// shows up as a missing line. The order matters: the PNG is saved before CaptureShowImage opens
// it, the captures run before a preview covers the region, and "load done" comes last because the
// test waits for it.
std::string LoadScript(const std::wstring& png, const std::wstring& jpeg) {
    const std::string region = "920, 60, 40, 30";
    return "UtilityPrint(\"monitors: \" + StringFromNumber(DisplayMonitorEnumerateAll(), 0, true));\n"
           "UtilityPrint(\"width: \" + StringFromNumber(DisplayMonitorGetEnumeratedWidthAt(0, false), 0, true));\n"
           "UtilityPrint(\"height: \" + StringFromNumber(DisplayMonitorGetEnumeratedHeightAt(0, false), 0, true));\n"
           "UtilityPrint(\"dpi: \" + StringFromNumber(DisplayMonitorGetEnumeratedDpiAt(0), 0, true));\n"
           "UtilityPrint(\"name: \" + DisplayMonitorGetEnumeratedFriendlyNameAt(0));\n"
           "UtilityPrint(\"brightness: \" + StringFromNumber(DisplayMonitorGetBrightnessFromPoint(5, 5), 0, true));\n"
           "UtilityPrint(\"colour: \" + StringFromNumber(DisplayGetPixelColorFromPoint(1000, 120), 0, true));\n"
           "if (CaptureSaveRegion(\"" + ScriptPath(png) + "\", " + region + ")) UtilityPrint(\"png: true\");\n"
           "if (CaptureSaveRegion(\"" + ScriptPath(jpeg) + "\", " + region + ")) UtilityPrint(\"jpeg: true\");\n"
           "if (CaptureCopyRegionToClipboard(" + region + ")) UtilityPrint(\"copy: true\");\n"
           "if (CaptureShowRegion(" + region + ")) UtilityPrint(\"region shown: true\");\n"
           "if (CaptureShowImage(\"" + ScriptPath(png) + "\")) UtilityPrint(\"image shown: true\");\n"
           "if (TrayMinimizeWindow(WindowFindByTitle(\"VnTrayTarget\"))) UtilityPrint(\"tray minimize: true\");\n"
           "if (TrayRestoreAllWindows()) UtilityPrint(\"tray restore: true\");\n"
           "UtilityPrint(\"load done\");\n";
}

std::string CaptureConfig(const std::wstring& png, const std::wstring& jpeg) {
    config::Settings settings = UpGestureSettings(
        "Relay", config::MakeActionBody("script", "if (ContextRelayGesture()) UtilityPrint(\"relayed: true\");"));
    settings.general.load_script_timeout_ms = 30000;
    // The settings already hold an entry for the Load event; it is switched on and given the body
    // in place, and the other events stay as UpGestureSettings left them.
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", LoadScript(png, jpeg));
    }
    return config::SerializeConfig(settings);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

COLORREF ScreenPixel(int x, int y) {
    const HDC screen = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

// Returned in whatever order the windows are listed, so the caller has to tell the previews apart
// by position.
std::vector<HWND> Previews(const ProgramRun& run) {
    std::vector<HWND> found;
    for (HWND window : TopLevelWindowsOf(run.ProcessId()))
        if (WindowClassName(window) == L"VNScreenCapturePreviewWindow" && ::IsWindowVisible(window))
            found.push_back(window);
    return found;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

TEST(CaptureProgram, ALoadBodyCapturesShowsAndHandsOverAndAGestureIsRelayed) {
    DesktopLock desktop;
    TempFolder temp;
    // Old logs go before the program starts, since the waits below look for lines that an earlier
    // run would have printed too.
    temp.DeleteLogs();
    // Up before the program starts, because the Load body reads and captures this part of the
    // screen during start-up.
    const ColouredWindow coloured(kColoured, kColour);
    RelayWindows relay;
    const std::wstring png = temp.File(L"vantrel-e2e-region.png");
    // The capital extension makes the JPEG check below also cover an extension that is not in
    // lower case.
    const std::wstring jpeg = temp.File(L"vantrel-e2e-region.JPG");
    PortableInstall configured(CaptureConfig(png, jpeg));
    ASSERT_TRUE(configured.Ready());
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    // The clipboard has just been emptied, so an image left there earlier cannot pass for the one
    // the script copies.
    auto run = ProgramRun::Start(configured.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);

    std::vector<std::string> lines;
    EXPECT_TRUE(Eventually(
        [&] {
            // Kept outside the lambda, so the checks after the wait use the last reading even when
            // the wait runs out.
            lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
            return HasLine(lines, "load done");
        },
        60s, 50ms));
    for (const std::string& line : lines) std::printf("[ user log ] %s\n", line.c_str());
    // These values fix the desktop the test needs: a single 1280 by 800 monitor at 96 dpi that
    // gives no brightness, hence -1. The preview positions below depend on the same size.
    for (const char* wanted : {"monitors: 1", "width: 1280", "height: 800", "dpi: 96", "name: Display1",
                               "brightness: -1", "png: true", "jpeg: true", "copy: true", "region shown: true",
                               "image shown: true", "tray minimize: true", "tray restore: true"})
        EXPECT_TRUE(HasLine(lines, wanted)) << wanted;
    EXPECT_TRUE(HasLine(lines, "colour: " + std::to_string(kRgb)));
    const std::vector<std::string> system = StampedLines(temp, L"Vantrel.SystemOutput.log");
    EXPECT_TRUE(std::any_of(system.begin(), system.end(), [](const std::string& line) {
        return line.rfind("DisplayMonitorGetBrightnessFromPoint: Display1 didn't answer a brightness request.", 0) == 0;
    }));

    // The files and the clipboard hold the window's colour.
    HBITMAP saved = scripting::LoadImageFileAsBitmap(base::AsUtf16(png));
    // PNG is lossless, so all 40 * 30 = 1200 pixels must match exactly.
    EXPECT_EQ(BitmapPixels(saved), std::vector<std::uint32_t>(40 * 30, kRgb));
    scripting::DeleteGdiObject(saved);
    // JPEG is lossy, so only its two opening marker bytes are compared; a missing file reads as
    // empty text and fails here.
    EXPECT_EQ(ReadSharedFile(jpeg).value_or("").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ClipboardBitmapPixels(), std::vector<std::uint32_t>(40 * 30, kRgb));

    // Two framed previews: the region exactly over itself, the file centred on the work area.
    std::vector<HWND> previews;
    ASSERT_TRUE(Eventually([&] { return (previews = Previews(*run)).size() == 2; }, 10s));
    HWND regionPreview = nullptr, imagePreview = nullptr;
    // The frame adds 4 pixels on each side, so the region's preview starts at 920 - 4 = 916.
    // Should both or neither start there, one handle stays null and an assertion below stops the
    // test.
    for (HWND preview : previews) (WindowRect(preview).left == 916 ? regionPreview : imagePreview) = preview;
    ASSERT_NE(regionPreview, nullptr);
    ASSERT_NE(imagePreview, nullptr);
    const RECT image = WindowRect(imagePreview);
    // The preview is 40 + 8 = 48 wide and 30 + 8 = 38 high; centred on 1280 by 800 that gives
    // (1280 - 48) / 2 = 616 and (800 - 38) / 2 = 381.
    EXPECT_EQ(image.left, 616);
    EXPECT_EQ(image.top, 381);
    EXPECT_EQ(image.right - image.left, 48);
    // Polled, because a window can be visible before it has painted its frame.
    EXPECT_TRUE(Eventually([] { return ScreenPixel(917, 57) == kFrame && ScreenPixel(617, 382) == kFrame; }, 5s));
    // The last pixel of the region's preview, which spans x 916 to 963 and y 56 to 93.
    EXPECT_EQ(ScreenPixel(963, 93), kFrame);
    EXPECT_EQ(ScreenPixel(640, 400), kColour);

    // A double-click closes the region's preview; the other stays.
    relay.Focus();
    // The middle of the captured region, inside its preview.
    const POINT on{940, 75};
    SendPumping({Mouse(0, on), Mouse(MOUSEEVENTF_LEFTDOWN, on), Mouse(MOUSEEVENTF_LEFTUP, on),
                 Mouse(MOUSEEVENTF_LEFTDOWN, on), Mouse(MOUSEEVENTF_LEFTUP, on)});
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(regionPreview); }, 5s))
        << WindowClassName(::WindowFromPoint(on)) << " at the point; foreground "
        << WindowClassName(::GetForegroundWindow());
    EXPECT_EQ(Previews(*run), std::vector<HWND>{imagePreview});

    // An "up" gesture drawn over the white window is replayed into it.
    relay.Focus();
    // As in PrimeAndClick, a move and a pause come first, so that the program's hook can check the
    // new foreground window before the stroke.
    SendPumping({Mouse(0, POINT{300, 300})});
    PumpFor(500ms);
    constexpr int kX = 450;
    DrawUpStroke(kX);
    // DrawUpStroke leaves the right button down at y 300; this release ends the gesture at the
    // same point.
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kX, 300})});
    // PumpUntil, because the relayed input goes to a window of this thread, which receives it only
    // while pumping.
    EXPECT_TRUE(PumpUntil([&] { return HasLine(StampedLines(temp, L"Vantrel.PrintOutput.log"), "relayed: true"); }, 20s));
    // The release ends the replayed stroke, so once it is recorded the press can be checked as
    // well.
    EXPECT_TRUE(PumpUntil([] { return g_relayRelease.load() != -1; }, 5s));
    // In client coordinates the press is at (450 - 150, 600 - 100) = (300, 500) and the release at
    // (300, 200).
    EXPECT_EQ(GET_X_LPARAM(g_relayPress.load()), kX - kDragFrame.left);
    EXPECT_EQ(GET_Y_LPARAM(g_relayPress.load()), 600 - kDragFrame.top);
    EXPECT_EQ(GET_X_LPARAM(g_relayRelease.load()), kX - kDragFrame.left);
    EXPECT_EQ(GET_Y_LPARAM(g_relayRelease.load()), 300 - kDragFrame.top);

    // Exit closes the other preview on the way out.
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_FALSE(::IsWindow(imagePreview));
    ::DeleteFileW(png.c_str());
    ::DeleteFileW(jpeg.c_str());
}

}  // namespace
}  // namespace vn::testing
