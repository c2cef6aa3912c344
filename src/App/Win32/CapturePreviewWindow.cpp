/*
 * Shows a captured bitmap in a framed topmost popup that the user can drag, zoom with the wheel,
 * copy, save as PNG or close. RunCapturePreviewWindow owns the bitmap, creates the window and
 * pumps the calling thread's messages until the window is gone. Its local data record is shared
 * with the window procedure through the window's user data, and painting, zooming and the menu all
 * work on it. Destroying the window empties the bitmap in that record, which is how code returning
 * from a modal loop learns that the window has gone. The handle is told of the end whether or not
 * a window was ever created.
 */
#include "App/Win32/CapturePreviewWindow.h"

#include <shobjidl.h>
#include <windowsx.h>

#include <limits>
#include <mutex>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/UniqueComInterface.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/CapturePreviewGeometry.h"
#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"

namespace vn::app {
namespace {

using UniqueMemoryDc = base::Unique<base::ClosedBy<HDC, &::DeleteDC>>;
using UniqueMenu = base::Unique<base::ClosedBy<HMENU, &::DestroyMenu>>;

// Starts at 1 because TrackPopupMenu returns 0 when the menu is dismissed without a choice.
enum class PreviewMenuCommand : UINT { Copy = 1, Save = 2, Close = 3 };

// Menu and dialog texts are cut to 256 characters.
constexpr int kTextLimit = 257;

// The preview geometry is checked as 64-bit values, while the window functions take int; this test
// must come before each narrowing cast.
bool FitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The right and bottom edges are tested as well. Example: left 2147483000 and width 1000 each fit,
// but their sum 2147484000 is above the int maximum of 2147483647, so the place is refused.
bool FitsInt(const scripting::PreviewWindowPlace& place) {
    return FitsInt(place.left) && FitsInt(place.top) && FitsInt(place.width) && FitsInt(place.height) &&
           FitsInt(place.left + place.width) && FitsInt(place.top + place.height);
}

// Registers the class once per process, even if several threads open previews at the same time.
// The result is remembered, so a failed registration is not tried again.
bool RegisterPreviewClass() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Without CS_DBLCLKS the window would not receive WM_LBUTTONDBLCLK, and a double click on
        // the picture would not close it.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &CapturePreviewWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kCapturePreviewWindowClass;
        // A class that already exists counts as success.
        registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    return registered;
}

// Null until WM_CREATE has stored the pointer and again once WM_DESTROY has cleared it; the window
// procedure then falls back to default handling.
CapturePreviewWindowData* DataOf(HWND window) {
    return reinterpret_cast<CapturePreviewWindowData*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Fills the whole client area with the frame colour, then stretches the bitmap over it, inset by
// kPreviewFrame. The stretch always starts from the full-size bitmap, so repeated zooming does not
// degrade the picture. The brush origin is set after HALFTONE because Windows requires that order.
void Paint(HWND window, const CapturePreviewWindowData& data) {
    const base::PaintScope paint(window);
    const HDC dc = paint.Dc();
    if (dc == nullptr) return;
    RECT client{};
    ::GetClientRect(window, &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(data.frameBrush.Get()));
    if (!data.bitmap) return;
    const UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    if (!memory) return;
    // Declared after the memory DC and therefore destroyed before it, while the DC still exists.
    const base::SelectedObject selected(memory.Get(), data.bitmap.Get());
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, scripting::kPreviewFrame, scripting::kPreviewFrame, nullptr);
    ::StretchBlt(dc, scripting::kPreviewFrame, scripting::kPreviewFrame, data.shownWidth, data.shownHeight,
                 memory.Get(), 0, 0, data.bitmapWidth, data.bitmapHeight, SRCCOPY);
}

// ZoomPreview computes the new zoom, picture size and window place from the wheel movement and the
// pointer. The wheel message carries screen coordinates, as does GetWindowRect, so nothing is
// converted.
void Zoom(HWND window, CapturePreviewWindowData& data, WPARAM wParam, LPARAM lParam) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return;
    const std::optional<scripting::PreviewZoom> zoomed = scripting::ZoomPreview(
        data.zoom, GET_WHEEL_DELTA_WPARAM(wParam), data.bitmapWidth, data.bitmapHeight, data.shownWidth,
        data.shownHeight, input::ScreenRect{rect.left, rect.top, rect.right, rect.bottom},
        input::ScreenPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // At a limit nothing changes; a window that would leave the coordinate range stays as it is.
    if (!zoomed || !FitsInt(zoomed->window) || !FitsInt(zoomed->shownWidth) || !FitsInt(zoomed->shownHeight)) return;
    // Stored only after every check has passed, so a refused step leaves the record and the window
    // in agreement.
    data.zoom = zoomed->zoom;
    data.shownWidth = static_cast<std::int32_t>(zoomed->shownWidth);
    data.shownHeight = static_cast<std::int32_t>(zoomed->shownHeight);
    ::SetWindowPos(window, nullptr, static_cast<int>(zoomed->window.left), static_cast<int>(zoomed->window.top),
                   static_cast<int>(zoomed->window.width), static_cast<int>(zoomed->window.height),
                   SWP_NOACTIVATE | SWP_NOZORDER);
    ::InvalidateRect(window, nullptr, FALSE);
}

// Save...: the chooser may run a modal loop in which the window is closed (a shutdown posts WM_CLOSE);
// the window then took its bitmap with it, so the picture is read from the data only afterwards.
void SaveCaptureAs(HWND window, CapturePreviewWindowData& data) {
    // An empty chooser would throw when called; without one, Save does nothing.
    if (!data.chooseSavePath) return;
    const std::optional<std::u16string> path = data.chooseSavePath(window);
    if (!path || !data.bitmap) return;
    // PNG whatever extension the user typed; a failed save has no effect.
    static_cast<void>(scripting::SaveBitmapToImageFile(static_cast<HBITMAP>(data.bitmap.Get()), *path,
                                                       scripting::ImageFileFormat::Png));
}

}  // namespace

// Returns the chosen file system path, or nothing when the user cancels or any required COM step
// fails. It blocks until the dialog closes, and messages for the owner's thread are handled
// meanwhile.
std::optional<std::u16string> SaveCaptureAsDialog(HWND owner) {
    // Declared first so that it is destroyed last, after the dialog and item interfaces below have
    // been released.
    const base::ComUninitializeGuard com = base::ComUninitializeGuard::SingleThreaded();
    base::UniqueComInterface<IFileSaveDialog> dialog;
    const HRESULT created = ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IFileSaveDialog, base::ComOut(dialog));
    if (FAILED(created) || !dialog) return std::nullopt;
    const std::u16string typeName = base::LoadLocalizedString(base::StringId::CaptureSavePngFileType, kTextLimit);
    const std::u16string fileName = base::LoadLocalizedString(base::StringId::CaptureSaveDefaultFileName, kTextLimit);
    // Holds only pointers into typeName, which must therefore outlive the SetFileTypes call.
    const COMDLG_FILTERSPEC type{base::AsWide(typeName), L"*.png"};
    dialog.Get()->SetFileTypes(1, &type);
    // File type indexes count from 1, so this selects the single PNG entry.
    dialog.Get()->SetFileTypeIndex(1);
    dialog.Get()->SetDefaultExtension(L"png");
    dialog.Get()->SetFileName(base::AsWide(fileName));
    // Cancelling also comes back as a result other than S_OK, so it needs no case of its own.
    if (dialog.Get()->Show(owner) != S_OK) return std::nullopt;
    base::UniqueComInterface<IShellItem> item;
    const HRESULT result = dialog.Get()->GetResult(base::ComOut(item));
    if (FAILED(result) || !item) return std::nullopt;
    PWSTR chosen = nullptr;
    // This form of the name exists only for items in the file system; for others the call fails
    // and nothing is returned.
    if (FAILED(item.Get()->GetDisplayName(SIGDN_FILESYSPATH, &chosen)) || chosen == nullptr) return std::nullopt;
    // The text is copied before the shell's buffer is freed on the next line.
    std::u16string path = base::ToUtf16(chosen);
    ::CoTaskMemFree(chosen);
    if (path.empty()) return std::nullopt;
    return path;
}

// Takes ownership of the bitmap in every case and returns only when the preview is over. The
// window belongs to the calling thread, so its messages are handled in the loop below.
void RunCapturePreviewWindow(HBITMAP bitmap, std::int32_t x, std::int32_t y,
                             const std::shared_ptr<ScreenCapturePreviewHandle>& handle,
                             const CaptureSavePathChooser& chooseSavePath) noexcept {
    // Must stay alive until the window is destroyed, since the window keeps a bare pointer to it.
    // As a local of this function it outlasts the message loop.
    CapturePreviewWindowData data;
    // Taken over before anything can fail, so each early return deletes the bitmap.
    data.bitmap.Reset(bitmap);
    data.handle = handle;
    data.chooseSavePath = chooseSavePath;
    BITMAP description{};
    HWND window = nullptr;
    // GetObjectW returns the number of bytes written; a handle that is not a bitmap fails this
    // comparison, and no window is created.
    if (::GetObjectW(bitmap, sizeof description, &description) == sizeof description && RegisterPreviewClass()) {
        data.bitmapWidth = description.bmWidth;
        data.bitmapHeight = description.bmHeight;
        // The picture opens at its own size; only Zoom changes the shown size, never the bitmap's.
        data.shownWidth = description.bmWidth;
        data.shownHeight = description.bmHeight;
        data.frameBrush.Reset(::CreateSolidBrush(kCapturePreviewFrameColour));
        const scripting::PreviewWindowPlace place = scripting::PreviewWindowFor(x, y, data.bitmapWidth, data.bitmapHeight);
        if (data.frameBrush && FitsInt(place)) {
            window = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kCapturePreviewWindowClass, L"", WS_POPUP,
                                       static_cast<int>(place.left), static_cast<int>(place.top),
                                       static_cast<int>(place.width), static_cast<int>(place.height), nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), &data);
        }
    }
    // Without a window no WM_DESTROY will arrive, so the end has to be reported here.
    if (window == nullptr) {
        handle->MarkFinished();
        return;  // the data deletes the bitmap and the brush
    }
    // On refusal the handle needs no extra call: DestroyWindow runs WM_DESTROY, which marks it
    // finished.
    if (!handle->StoreWindow(window)) {
        // Shutdown asked for the close before the window existed.
        ::DestroyWindow(window);
        return;
    }
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    MSG message;
    // Greater than zero ends the loop both on WM_QUIT, which gives 0, and on an error, which gives
    // -1.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // A loop that failed leaves the window behind: it goes with the thread's data.
    if (::IsWindow(window)) ::DestroyWindow(window);
}

// Runs on the thread that created the window. Messages that arrive before WM_CREATE, such as
// WM_NCCREATE, find no data and get default handling.
LRESULT CALLBACK CapturePreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    CapturePreviewWindowData* data = DataOf(window);
    if (data == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        // Every way of closing ends here. The bitmap is released first, which SaveCaptureAs and
        // the menu test after their modal loops; clearing the user data sends later messages to
        // default handling; the quit message ends the loop in RunCapturePreviewWindow.
        case WM_DESTROY:
            data->frameBrush.Reset();
            data->bitmap.Reset();
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            data->handle->MarkFinished();
            ::PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            Paint(window, *data);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painting covers everything
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK:
            ::DestroyWindow(window);
            return 0;
        case WM_LBUTTONDOWN: {
            // Dragging anywhere moves the window, as if its caption were held.
            ::ReleaseCapture();
            // A nonclient message needs screen coordinates, while lParam here holds client ones,
            // so the position is taken from the message queue.
            const DWORD at = ::GetMessagePos();
            ::SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(at));
            return 0;
        }
        case WM_RBUTTONUP: {
            // Read as signed values and converted from client to screen coordinates, which
            // TrackPopupMenu expects; these may be negative on a monitor left of or above the
            // primary one.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(window, &point);
            ShowCapturePreviewMenu(window, *data, point);
            return 0;
        }
        case WM_MOUSEWHEEL:
            Zoom(window, *data, wParam, lParam);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The data outlives the window, as it belongs to RunCapturePreviewWindow, so it can still be read
// if the window is destroyed while the menu is open.
void ShowCapturePreviewMenu(HWND window, CapturePreviewWindowData& data, POINT screenPoint) {
    const UniqueMenu menu(::CreatePopupMenu());
    if (!menu) return;
    const auto add = [&](PreviewMenuCommand command, base::StringId text) {
        const std::u16string label = base::LoadLocalizedString(text, kTextLimit);
        ::AppendMenuW(menu.Get(), MF_STRING, static_cast<UINT_PTR>(command), base::AsWide(label));
    };
    add(PreviewMenuCommand::Copy, base::StringId::CapturePreviewCopy);
    add(PreviewMenuCommand::Save, base::StringId::CapturePreviewSave);
    ::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    add(PreviewMenuCommand::Close, base::StringId::CapturePreviewCloseWindow);
    ::SetForegroundWindow(window);
    // TPM_RETURNCMD hands the choice back directly instead of sending WM_COMMAND; 0 matches no
    // case below. Taking the foreground before and posting WM_NULL after are the usual steps that
    // let the menu close when the user clicks elsewhere.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON | TPM_RETURNCMD, screenPoint.x,
                                                           screenPoint.y, 0, window, nullptr));
    ::PostMessageW(window, WM_NULL, 0, 0);
    // A WM_CLOSE that ended the menu destroyed the window and its bitmap: nothing is left to act on.
    if (!data.bitmap) return;
    switch (static_cast<PreviewMenuCommand>(chosen)) {
        case PreviewMenuCommand::Copy:
            // Under the clipboard lock, like every copy of this process; a busy clipboard has no effect.
            static_cast<void>(scripting::PlatformCaptureSystem().CopyToClipboard(data.bitmap.Get()));
            break;
        case PreviewMenuCommand::Save:
            SaveCaptureAs(window, data);
            break;
        // WM_DESTROY runs inside this call, so the bitmap is already gone when it returns and must
        // not be used afterwards.
        case PreviewMenuCommand::Close:
            ::DestroyWindow(window);
            break;
    }
}

}  // namespace vn::app
