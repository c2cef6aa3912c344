// The Windows capture: GDI copies the screen, GDI+ encodes and decodes, the clipboard takes a copy.
#include <windows.h>
#include <dwmapi.h>

#include <thread>

#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Capture/OwnWindowsForCapture.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Input/Presenters/GesturePresenters.h"

namespace vn::scripting {
namespace {

HBITMAP ToBitmap(CaptureBitmap bitmap) { return static_cast<HBITMAP>(bitmap); }

// Waited in FlushComposition only when a hint was visible before it was hidden. Nothing there
// tells Wine from Windows, so both take the wait.
constexpr std::chrono::milliseconds kRepaintAfterHideWait{50};

// The live overlays: the plugin that draws the trail or the hints (through the shell's registration),
// the built-in gesture trail and the built-in hint window.
class LiveOverlayHost final : public ICaptureOverlayHost {
public:
    std::optional<bool> WaitForPresentationSync(std::chrono::milliseconds timeLeft) override {
        return WaitForRegisteredPresentationSync(timeLeft);
    }
    void HideShownHint() override {
        // Read before the hide: afterwards the window may already answer "not visible", and
        // FlushComposition would skip its wait.
        if (RegisteredHintVisible()) hidAWindow_ = true;
        HideRegisteredHint();
    }
    bool HintWindowVisible() override { return RegisteredHintVisible(); }
    bool TrailBeingDrawn() override { return app::BuiltInTrailActive().load(std::memory_order_acquire); }
    // A steady clock, so a change of the system time cannot stretch or cut the overlay deadline.
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    void FlushComposition() override {
        ::DwmFlush();
        // Under Wine the screen keeps a hidden window's pixels until the windows beneath it have repainted,
        // which their own threads do a moment later, and DwmFlush returns at once: after hiding the hint,
        // give them that moment.
        if (hidAWindow_) std::this_thread::sleep_for(kRepaintAfterHideWait);
    }

private:
    // Stays set for the host's life. HideOwnWindows makes a new host for each capture, so one
    // capture's hint does not slow the next.
    bool hidAWindow_ = false;
};

// Declares no fields: what a capture needs lives in the call's own variables, so the single shared
// instance carries nothing from one run to another. Bitmaps from CaptureScreenRegion and
// LoadImageFile stay the caller's until passed to DeleteBitmap.
class Win32CaptureSystem final : public ICaptureSystem {
public:
    bool HideOwnWindows() override {
        LiveOverlayHost host;
        return HideOwnWindowsForCapture(host);
    }

    CaptureBitmap CaptureScreenRegion(const input::ScreenRect& rect) override {
        // With empty and reversed rectangles gone, both sides are at least 1, so the unsigned
        // product below never starts from a negative side.
        if (rect.left >= rect.right || rect.top >= rect.bottom) return nullptr;
        const std::int64_t width = rect.Width(), height = rect.Height();
        // 3,840 x 2,160 is 8,294,400 pixels and passes; 8,193 x 8,192 is 67,117,056 and is
        // refused. Since each side is at least 1, neither can exceed the limit afterwards, so the
        // casts to int below lose nothing.
        if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) return nullptr;
        const HDC screen = ::GetDC(nullptr);
        if (screen == nullptr) return nullptr;
        HBITMAP bitmap = nullptr;
        if (const HDC memory = ::CreateCompatibleDC(screen)) {
            // Made compatible with the screen, not with the memory DC: a new memory DC holds a
            // one-pixel monochrome bitmap, and matching it would give a black-and-white picture.
            bitmap = ::CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height));
            if (bitmap != nullptr) {
                const HGDIOBJ previous = ::SelectObject(memory, bitmap);
                const bool copied = previous != nullptr &&
                                    ::BitBlt(memory, 0, 0, static_cast<int>(width), static_cast<int>(height), screen,
                                             rect.left, rect.top, SRCCOPY);
                // The bitmap must leave the DC before it is deleted or handed out, as GDI does not
                // delete a bitmap that is still selected.
                if (previous != nullptr) ::SelectObject(memory, previous);
                // Also sets the handle to null, so a failed copy reaches the return below as null.
                if (!copied) DeleteGdiObject(bitmap);
            }
            ::DeleteDC(memory);
        }
        ::ReleaseDC(nullptr, screen);
        return bitmap;
    }

    bool SaveBitmap(CaptureBitmap bitmap, std::u16string_view path, ImageFileFormat format) override {
        return SaveBitmapToImageFile(ToBitmap(bitmap), path, format);
    }

    bool CopyToClipboard(CaptureBitmap bitmap) override {
        // SetClipboardData takes ownership of the handle it gets, so it is given a copy and the
        // caller keeps its own bitmap. Copying before the open means a failed copy leaves the
        // clipboard's content alone.
        HBITMAP copy = static_cast<HBITMAP>(::CopyImage(ToBitmap(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        if (copy == nullptr) return false;
        {
            const ClipboardSession session = OpenClipboardWithRetry();
            if (session) {
                ::EmptyClipboard();
                if (::SetClipboardData(CF_BITMAP, copy) != nullptr) return true;  // the clipboard owns it now
            }
        }
        // Reached when the clipboard stayed busy or refused the bitmap; the copy is still ours to
        // delete, and the session has already closed.
        DeleteGdiObject(copy);
        return false;
    }

    void DeleteBitmap(CaptureBitmap bitmap) override {
        // Only this local handle becomes null; the caller's value still names the deleted bitmap
        // and must not be used again.
        HBITMAP owned = ToBitmap(bitmap);
        DeleteGdiObject(owned);
    }

    CaptureBitmap LoadImageFile(std::u16string_view path) override { return LoadImageFileAsBitmap(path); }

    std::optional<CaptureSize> BitmapSize(CaptureBitmap bitmap) override {
        BITMAP description{};
        if (::GetObjectW(ToBitmap(bitmap), sizeof description, &description) != sizeof description) return std::nullopt;
        return CaptureSize{description.bmWidth, description.bmHeight};
    }

    std::optional<input::ScreenRect> WorkAreaUnderPointer() override {
        POINT pointer{};
        // Without a pointer position the point (0, 0) is used, which lies on the primary monitor.
        const HMONITOR monitor =
            ::GetCursorPos(&pointer) ? ::MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY)
                                     : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{};
        // GetMonitorInfoW fails unless the size is filled in first.
        info.cbSize = sizeof info;
        if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) return std::nullopt;
        return input::ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }
};

}  // namespace

ICaptureSystem& PlatformCaptureSystem() {
    static Win32CaptureSystem capture;
    return capture;
}

}  // namespace vn::scripting
