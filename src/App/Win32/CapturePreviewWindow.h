#pragma once
// The capture preview window: a borderless, topmost picture in a thin blue frame, dragged from
// anywhere, zoomed with the wheel, closed with a double-click, with a menu to copy the picture, save it
// as PNG or close it. Each runs on a thread of its own (CapturePreviewList starts it); the window
// procedure, the menu, the save dialog and the clipboard copy all run on that thread.
//
// Thread: a preview's own.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/CapturePreviewList.h"
#include "Base/Win32/UniqueHandle.h"

namespace vn::app {

// Where the Save... command writes: a path, or nothing when the user cancelled. The owner is the
// preview window, which may be destroyed while the chooser is open.
using CaptureSavePathChooser = std::function<std::optional<std::u16string>(HWND owner)>;

// The system's file-save dialog offering one type, PNG, and the name "Capture".
std::optional<std::u16string> SaveCaptureAsDialog(HWND owner);

// Made by the preview's thread, attached to the window as its user data, and kept until the thread
// ends; the window deletes the bitmap and the brush as it is destroyed.
struct CapturePreviewWindowData {
    base::UniqueGdiObject bitmap;
    std::int32_t bitmapWidth = 0, bitmapHeight = 0;
    double zoom = 1.0;
    std::int32_t shownWidth = 0, shownHeight = 0;
    base::UniqueGdiObject frameBrush;
    std::shared_ptr<ScreenCapturePreviewHandle> handle;
    CaptureSavePathChooser chooseSavePath;
};

inline constexpr wchar_t kCapturePreviewWindowClass[] = L"VNScreenCapturePreviewWindow";
// The frame's colour: red 0, green 102, blue 255.
inline constexpr COLORREF kCapturePreviewFrameColour = RGB(0, 102, 255);

// The body of a preview's thread; owns the bitmap.
void RunCapturePreviewWindow(HBITMAP bitmap, std::int32_t x, std::int32_t y,
                             const std::shared_ptr<ScreenCapturePreviewHandle>& handle,
                             const CaptureSavePathChooser& chooseSavePath) noexcept;
LRESULT CALLBACK CapturePreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
void ShowCapturePreviewMenu(HWND window, CapturePreviewWindowData& data, POINT screenPoint);

class Win32CapturePreviewWindows final : public ICapturePreviewWindows {
public:
    explicit Win32CapturePreviewWindows(CaptureSavePathChooser chooseSavePath = &SaveCaptureAsDialog)
        : chooseSavePath_(std::move(chooseSavePath)) {}

    void RunPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y,
                    const std::shared_ptr<ScreenCapturePreviewHandle>& handle) override {
        RunCapturePreviewWindow(static_cast<HBITMAP>(bitmap), x, y, handle, chooseSavePath_);
    }
    void PostClose(input::WindowHandle window) override {
        ::PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    }

private:
    CaptureSavePathChooser chooseSavePath_;
};

}  // namespace vn::app
