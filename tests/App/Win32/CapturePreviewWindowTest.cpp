// Capture previews on Wine: the blue frame and the picture read off the screen, the placement over the
// captured area, the wheel zoom about the pointer, the drag, the double-click, the menu's Copy, Save and
// Close, and shutdown while a menu, a Save dialog and a window not made yet are open.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "App/Win32/CapturePreviewWindow.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/CapturePreviewGeometry.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"
#include "Support/Gate.h"
#include "Support/Win32/BitmapPixels.h"
#include "App/Win32/ClickTarget.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using vn::testing::Eventually;

// Drives capture previews as a user would: a CapturePreviewList opens them, injected mouse and key
// input works them, and the results are read from screen pixels, window rectangles, the clipboard
// and files. Each preview runs on a thread of its own, so the tests poll for an effect unless the
// threads have been joined. A new preview is recognised by comparing the process's windows before
// and after the open. Each test holds the desktop lock, because pointer, foreground and clipboard
// are shared. The windows object is declared before the list, so the list is destroyed first.
constexpr COLORREF kPicture = RGB(200, 30, 0);

// The caller owns the returned bitmap. It is deselected from the memory DC before that is deleted,
// so that it can be selected elsewhere.
HBITMAP Filled(int width, int height, COLORREF colour) {
    const HDC screen = ::GetDC(nullptr);
    // Made compatible with the screen, not with the memory DC, since a fresh memory DC holds a
    // monochrome bitmap and would yield another one.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    const HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    ::FillRect(memory, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

COLORREF ScreenPixel(int x, int y) {
    // The DC of the whole screen gives what is visible at the point, so a window lying over the
    // preview would be read instead.
    const HDC screen = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

// Other window classes can be passed to look for this process's open menus and dialogs in the same
// way.
std::set<HWND> PreviewWindows(const wchar_t* className = kCapturePreviewWindowClass) {
    std::set<HWND> found;
    for (HWND window : vn::testing::TopLevelWindowsOf(::GetCurrentProcessId()))
        if (vn::testing::WindowClassName(window) == className && ::IsWindowVisible(window)) found.insert(window);
    return found;
}

// The preview window that appears after `before` was taken.
HWND NewPreview(const std::set<HWND>& before) {
    HWND found = nullptr;
    Eventually([&] {
        for (HWND window : PreviewWindows())
            if (!before.count(window)) found = window;
        return found != nullptr;
    });
    // Still null when the wait ran out, which is why the result of Eventually is not looked at.
    return found;
}

// Opens a preview of a picture of one colour and waits for its window; null when it did not open.
HWND OpenPreview(CapturePreviewList& list, int width, int height, std::int32_t x, std::int32_t y) {
    // Taken before the open, as the window may appear at any moment after it and would then be
    // missed as new.
    const std::set<HWND> before = PreviewWindows();
    HBITMAP picture = Filled(width, height, kPicture);
    // An accepted picture passes to the list; a refused one is still ours and is deleted here.
    if (!list.OpenPreview(picture, x, y)) {
        ::DeleteObject(picture);
        return nullptr;
    }
    return NewPreview(before);
}

RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sends the inputs one by one with a pause, so that the target can handle each before the next.
// The pause also has to stay short: in a double-click the two presses are two pauses apart, about
// 80 ms, well within the usual double-click time.
void Send(std::initializer_list<INPUT> inputs) {
    for (INPUT input : inputs) {
        ::SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(40ms);
    }
}

void RightClick(POINT at) {
    Send({vn::testing::Mouse(0, at), vn::testing::Mouse(MOUSEEVENTF_RIGHTDOWN, at), vn::testing::Mouse(MOUSEEVENTF_RIGHTUP, at)});
}

void Tap(WORD key) { Send({vn::testing::Key(key, false), vn::testing::Key(key, true)}); }

// #32768 is the system's window class for popup menus.
bool MenuOpen() { return !PreviewWindows(L"#32768").empty(); }

enum class MenuItem { Copy, Save, Close };

// Opens the preview's menu at the point and picks the item with the keyboard (Close is the last item,
// one up from the top).
bool Choose(POINT at, MenuItem item) {
    // A menu still closing from an earlier choice would satisfy the wait below, and the keys would
    // then go to the wrong place.
    if (!Eventually([] { return !MenuOpen(); }, 3s)) return false;
    RightClick(at);
    if (!Eventually(MenuOpen, 3s)) return false;
    // The menu opens with nothing highlighted, so the first Down lands on the first item, and Up
    // wraps round to the last.
    switch (item) {
        case MenuItem::Copy: Tap(VK_DOWN); break;
        case MenuItem::Save: Tap(VK_DOWN); Tap(VK_DOWN); break;
        case MenuItem::Close: Tap(VK_UP); break;
    }
    Tap(VK_RETURN);
    // True means that the keys were sent, not that the command has finished; callers wait for its
    // effect.
    return true;
}

std::wstring TempPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash. The process id keeps test processes running
    // side by side off each other's files.
    return std::wstring(folder) + L"vantrel-preview-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

// A file that does not exist reads as an empty string, so callers can poll until it has been
// written.
std::string FileBytes(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(CapturePreviewWindow, FramesThePictureInBlueOverItsPlace) {
    vn::testing::DesktopLock desktop;  // a preview takes the foreground
    Win32CapturePreviewWindows windows;
    CapturePreviewList list(windows);
    const HWND preview = OpenPreview(list, 40, 30, 300, 320);
    ASSERT_NE(preview, nullptr);
    // The frame is 4 pixels wide: 300 - 4 = 296 and 320 - 4 = 316, then 300 + 40 + 4 = 344 and 320
    // + 30 + 4 = 354.
    EXPECT_TRUE(SameRect(WindowRect(preview), RECT{296, 316, 344, 354}));
    EXPECT_EQ(::GetWindowLongPtrW(preview, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    // The frame is 0x0066FF (red 0, green 102, blue 255) on all four sides; the picture sits inside it.
    // The frame can reach the screen a moment before the picture does.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(296, 316) == RGB(0, 102, 255) && ScreenPixel(320, 335) == kPicture; }, 2s));
    // The first four points are the frame pixels that touch the picture, one on each side. The
    // last is the window's bottom right pixel, as the edges 344 and 354 are exclusive.
    for (const POINT frame : {POINT{299, 330}, POINT{320, 319}, POINT{340, 330}, POINT{320, 350}, POINT{343, 353}})
        EXPECT_EQ(ScreenPixel(frame.x, frame.y), RGB(0, 102, 255)) << frame.x << "," << frame.y;
    // The picture's first and last pixels, which an error of one in the frame's width would turn
    // blue, and one in the middle.
    for (const POINT inside : {POINT{300, 320}, POINT{339, 349}, POINT{320, 335}})
        EXPECT_EQ(ScreenPixel(inside.x, inside.y), kPicture) << inside.x << "," << inside.y;

    // A region at (-5, 0) is framed from (-9, -4).
    const HWND edge = OpenPreview(list, 10, 10, -5, 0);
    ASSERT_NE(edge, nullptr);
    // The far edges are -5 + 10 + 4 = 9 and 0 + 10 + 4 = 14: the negative position is kept, not
    // moved to the screen's corner.
    EXPECT_TRUE(SameRect(WindowRect(edge), RECT{-9, -4, 9, 14}));
    // The join returns after the preview threads have ended, so the checks below need no polling.
    list.CloseAllAndJoin();
    EXPECT_FALSE(::IsWindow(preview));
    EXPECT_FALSE(::IsWindow(edge));
}

TEST(CapturePreviewWindow, TheWheelZoomsAboutThePointerADragMovesItAndADoubleClickClosesIt) {
    vn::testing::DesktopLock desktop;
    Win32CapturePreviewWindows windows;
    CapturePreviewList list(windows);
    const HWND preview = OpenPreview(list, 40, 30, 300, 320);
    ASSERT_NE(preview, nullptr);
    // Wheel input can go to the window with the focus instead of the one under the pointer, so the
    // preview must be in front first.
    ASSERT_TRUE(Eventually([&] { return ::GetForegroundWindow() == preview; }, 2s));

    // Three notches up: zoom 1.331, the picture point under the pointer stays under it.
    const POINT pointer{313, 331};
    INPUT wheel = vn::testing::Mouse(MOUSEEVENTF_WHEEL, pointer);
    // One event carries all three notches. The field is unsigned but holds a signed distance,
    // positive for up.
    wheel.mi.mouseData = static_cast<DWORD>(3 * WHEEL_DELTA);
    Send({vn::testing::Mouse(0, pointer), wheel});
    // The expected rectangle comes from the geometry function itself; the literal sizes below keep
    // it from agreeing with a wrong result.
    const std::optional<scripting::PreviewZoom> zoomed =
        scripting::ZoomPreview(1.0, 3 * WHEEL_DELTA, 40, 30, 40, 30, {296, 316, 344, 354}, {pointer.x, pointer.y});
    ASSERT_TRUE(zoomed);
    // 1.1 cubed is 1.331: 40 * 1.331 = 53.24 gives 53, and 30 * 1.331 = 39.93 gives 40, so sizes
    // are rounded, not cut off.
    EXPECT_EQ(zoomed->shownWidth, 53);
    EXPECT_EQ(zoomed->shownHeight, 40);
    const RECT zoomedRect{static_cast<LONG>(zoomed->window.left), static_cast<LONG>(zoomed->window.top),
                          static_cast<LONG>(zoomed->window.left + zoomed->window.width),
                          static_cast<LONG>(zoomed->window.top + zoomed->window.height)};
    ASSERT_TRUE(Eventually([&] { return SameRect(WindowRect(preview), zoomedRect); }, 3s));
    // The stretched picture fills the larger frame.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(zoomedRect.right - 6, zoomedRect.bottom - 6) == kPicture; }, 2s));
    // Two pixels in from the edge is still within the 4-pixel frame, which keeps its width while
    // the picture grows.
    EXPECT_EQ(ScreenPixel(zoomedRect.right - 2, zoomedRect.bottom - 2), RGB(0, 102, 255));

    // Pressed anywhere on the picture, the window follows the pointer.
    const POINT from{zoomedRect.left + 20, zoomedRect.top + 20}, to{from.x + 30, from.y + 20};
    // The stop on the way gives the window a move while the button is down, before the one that
    // reaches the end point.
    Send({vn::testing::Mouse(0, from), vn::testing::Mouse(MOUSEEVENTF_LEFTDOWN, from),
          vn::testing::Mouse(0, POINT{from.x + 10, from.y + 5}), vn::testing::Mouse(0, to),
          vn::testing::Mouse(MOUSEEVENTF_LEFTUP, to)});
    const RECT moved{zoomedRect.left + 30, zoomedRect.top + 20, zoomedRect.right + 30, zoomedRect.bottom + 20};
    ASSERT_TRUE(Eventually([&] { return SameRect(WindowRect(preview), moved); }, 3s));

    // Without this wait the press that began the drag could pair with the next one as a
    // double-click, and the preview would close too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(::GetDoubleClickTime() + 50));
    const POINT centre{moved.left + 25, moved.top + 20};
    Send({vn::testing::Mouse(0, centre), vn::testing::Mouse(MOUSEEVENTF_LEFTDOWN, centre),
          vn::testing::Mouse(MOUSEEVENTF_LEFTUP, centre), vn::testing::Mouse(MOUSEEVENTF_LEFTDOWN, centre),
          vn::testing::Mouse(MOUSEEVENTF_LEFTUP, centre)});
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(preview); }, 3s))
        << vn::testing::WindowClassName(::WindowFromPoint(centre)) << " at the point; foreground "
        << vn::testing::WindowClassName(::GetForegroundWindow());
    // The finished preview leaves the list at the next open.
    ASSERT_TRUE(list.OpenPreview(Filled(4, 4, kPicture), 10, 10));
    // Had the closed preview stayed in the list, the count would be 2.
    EXPECT_EQ(list.EntryCount(), 1u);
}

TEST(CapturePreviewWindow, TheMenuCopiesSavesAsPngAndCloses) {
    vn::testing::DesktopLock desktop;
    const std::wstring path = TempPath(L"shot.bmp");
    // Atomic because the callback runs on the preview's thread while the test reads it from its
    // own.
    std::atomic<HWND> owner{nullptr};
    // The callback takes the place of the Save dialog and answers at once with the chosen path.
    Win32CapturePreviewWindows windows([&](HWND window) -> std::optional<std::u16string> {
        owner = window;
        return base::ToUtf16(path);
    });
    CapturePreviewList list(windows);
    const HWND preview = OpenPreview(list, 6, 5, 300, 320);
    ASSERT_NE(preview, nullptr);
    const POINT on{302, 322};

    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    ASSERT_TRUE(Choose(on, MenuItem::Copy));
    // The picture's colour as red, green, blue from the top byte down: 200 is C8 and 30 is 1E. A
    // COLORREF keeps red in the lowest byte, so kPicture cannot be compared directly.
    const std::vector<std::uint32_t> picture(6 * 5, 0xC81E00);
    EXPECT_TRUE(Eventually([&] { return vn::testing::ClipboardBitmapPixels() == picture; }, 3s));

    // Save... writes PNG whatever extension the name has.
    ASSERT_TRUE(Choose(on, MenuItem::Save));
    // The PNG signature alone takes 8 bytes, so a longer file has content after it.
    ASSERT_TRUE(Eventually([&] { return FileBytes(path).size() > 8; }, 3s));
    EXPECT_EQ(owner.load(), preview);
    EXPECT_EQ(FileBytes(path).substr(0, 4), "\x89PNG");
    HBITMAP saved = scripting::LoadImageFileAsBitmap(base::ToUtf16(path));
    // PNG loses nothing, so the pixels must come back exactly.
    EXPECT_EQ(vn::testing::BitmapPixels(saved), picture);
    scripting::DeleteGdiObject(saved);
    ::DeleteFileW(path.c_str());

    ASSERT_TRUE(Choose(on, MenuItem::Close));
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(preview); }, 3s));
}

TEST(CapturePreviewWindow, AWindowClosedWhileSaveIsOpenSavesNothing) {
    const std::wstring path = TempPath(L"closed.png");
    // As a shutdown's WM_CLOSE reaches the window through the dialog's own loop.
    Win32CapturePreviewWindows windows([&](HWND window) -> std::optional<std::u16string> {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        // Dispatches this thread's messages until the posted WM_CLOSE has destroyed the window.
        // IsWindow is asked first, as GetMessageW could block for good once the window is gone. A
        // path is then returned as if the user had still confirmed the dialog.
        MSG message;
        while (::IsWindow(window) && ::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        return base::ToUtf16(path);
    });
    vn::testing::DesktopLock desktop;
    CapturePreviewList list(windows);
    const HWND preview = OpenPreview(list, 6, 5, 300, 320);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(Choose(POINT{302, 322}, MenuItem::Save));
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(preview); }, 3s));
    list.CloseAllAndJoin();  // the thread has ended
    // Checked after the join, when a save by the preview's thread would already have left its
    // file.
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Holds the previews it is told to before their windows are made.
class HeldPreviewWindows final : public ICapturePreviewWindows {
public:
    void RunPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y,
                    const std::shared_ptr<ScreenCapturePreviewHandle>& handle) override {
        // The exchange clears the flag as it reads it, so one setting holds one preview and later
        // ones pass straight through.
        if (holdNext.exchange(false)) {
            held = handle;
            gate.Wait();
        }
        // Once released, the held preview takes the normal path, with any close request made
        // meanwhile already in its handle.
        real.RunPreview(bitmap, x, y, handle);
    }
    void PostClose(input::WindowHandle window) override { real.PostClose(window); }

    Win32CapturePreviewWindows real;
    std::atomic<bool> holdNext{false};
    std::shared_ptr<ScreenCapturePreviewHandle> held;
    vn::testing::Gate gate;
};

TEST(CapturePreviewWindow, ShutdownClosesAMenuASaveDialogAndAWindowNotMadeYetWithinASecond) {
    vn::testing::DesktopLock desktop;
    HeldPreviewWindows windows;
    CapturePreviewList list(windows);
    const HWND withDialog = OpenPreview(list, 40, 30, 300, 320);
    ASSERT_NE(withDialog, nullptr);
    // #32770 is the system's dialog class. The windows already there are noted so that the checks
    // can look for one more, and later for the same number again.
    const std::set<HWND> dialogsBefore = PreviewWindows(L"#32770");
    ASSERT_TRUE(Choose(POINT{310, 330}, MenuItem::Save));
    ASSERT_TRUE(Eventually([&] { return PreviewWindows(L"#32770").size() > dialogsBefore.size(); }, 10s));

    // Far from the dialog, which may cover the middle of the screen.
    const HWND withMenu = OpenPreview(list, 40, 30, 1150, 700);
    ASSERT_NE(withMenu, nullptr);
    RightClick(POINT{1160, 710});
    ASSERT_TRUE(Eventually(MenuOpen, 3s));

    // Set after the other two previews have their windows, so that the third is the one held.
    windows.holdNext = true;
    ASSERT_TRUE(list.OpenPreview(Filled(40, 30, kPicture), 900, 320));
    ASSERT_TRUE(Eventually([&] { return windows.held != nullptr; }));

    const auto started = std::chrono::steady_clock::now();
    // Runs on another thread because it cannot return while the gate is shut: it joins the held
    // preview's thread, and this thread has to open the gate.
    auto shutdown = std::async(std::launch::async, [&] { list.CloseAllAndJoin(); });
    // The gate opens after the close request has reached the handle, so the preview meets the
    // request before it makes a window.
    ASSERT_TRUE(Eventually([&] { return windows.held->CloseRequested(); }, 1s));
    windows.gate.Open();
    // The longer limit tells a hang from a slow shutdown; the one second in the test's name is
    // checked below.
    ASSERT_EQ(shutdown.wait_for(5s), std::future_status::ready);
    const auto took = std::chrono::steady_clock::now() - started;
    std::printf("[ shutdown ] %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(::IsWindow(withDialog));
    EXPECT_FALSE(::IsWindow(withMenu));
    EXPECT_TRUE(windows.held->finished.load());
    const HWND made = static_cast<HWND>(windows.held->window.load());
    // Either outcome will do: the preview made no window at all, or it made one and destroyed it
    // again.
    EXPECT_TRUE(made == nullptr || !::IsWindow(made));
    EXPECT_TRUE(PreviewWindows().empty());
    EXPECT_EQ(PreviewWindows(L"#32770").size(), dialogsBefore.size());
    EXPECT_FALSE(MenuOpen());
}

}  // namespace
}  // namespace vn::app
