#pragma once
// The desktop as the Capture builtins see it: hiding the program's overlays, copying a rectangle of
// the screen or reading an image file, what can be done with the picture, and where a preview of a
// file goes. The Windows build answers with GDI, GDI+ and the
// clipboard (Win32/CaptureSystemWin32.cpp); the native build cannot capture (Native/). Tests put
// their own in place with ScopedCaptureSystemOverride.
//
// A bitmap handed out here belongs to the caller, who gives it back with DeleteBitmap; the calls
// that take one never keep it.
//
// Thread: any run thread.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Builtins/Capture/ImageFiles.h"
#include "Input/ScreenGeometry.h"

namespace vn::scripting {

using CaptureBitmap = void*;  // a GDI bitmap handle; null is none

struct CaptureSize {
    std::int32_t width = 0, height = 0;
};

class ICaptureSystem {
public:
    virtual ~ICaptureSystem() = default;
    // HideOwnWindowsForCapture with the program's overlay host.
    virtual bool HideOwnWindows() = 0;
    // What the rectangle of the virtual screen shows now; null on any failure.
    virtual CaptureBitmap CaptureScreenRegion(const input::ScreenRect& rect) = 0;
    // The bitmap encoded in the format and put in place of the file; false on any failure, the old
    // file then untouched.
    virtual bool SaveBitmap(CaptureBitmap bitmap, std::u16string_view path, ImageFileFormat format) = 0;
    // A copy of the bitmap as the clipboard's only content (CF_BITMAP), under the clipboard lock.
    virtual bool CopyToClipboard(CaptureBitmap bitmap) = 0;
    virtual void DeleteBitmap(CaptureBitmap bitmap) = 0;
    // The file decoded by its content, whatever its extension says; null on any failure.
    virtual CaptureBitmap LoadImageFile(std::u16string_view path) = 0;
    // Nothing when the bitmap's size cannot be read.
    virtual std::optional<CaptureSize> BitmapSize(CaptureBitmap bitmap) = 0;
    // The work area of the monitor under the mouse pointer (the primary monitor when the pointer is on
    // none); nothing when it cannot be read.
    virtual std::optional<input::ScreenRect> WorkAreaUnderPointer() = 0;
};

ICaptureSystem& CurrentCaptureSystem();
ICaptureSystem& PlatformCaptureSystem();

class ScopedCaptureSystemOverride {
public:
    explicit ScopedCaptureSystemOverride(ICaptureSystem& system);
    ~ScopedCaptureSystemOverride();
    ScopedCaptureSystemOverride(const ScopedCaptureSystemOverride&) = delete;
    ScopedCaptureSystemOverride& operator=(const ScopedCaptureSystemOverride&) = delete;

private:
    ICaptureSystem* previous_;
};

// Owns a bitmap of the current capture system for a scope: deleted on every way out.
class OwnedCaptureBitmap {
public:
    OwnedCaptureBitmap(ICaptureSystem& system, CaptureBitmap bitmap) : system_(system), bitmap_(bitmap) {}
    ~OwnedCaptureBitmap() {
        if (bitmap_ != nullptr) system_.DeleteBitmap(bitmap_);
    }
    OwnedCaptureBitmap(const OwnedCaptureBitmap&) = delete;
    OwnedCaptureBitmap& operator=(const OwnedCaptureBitmap&) = delete;
    CaptureBitmap Get() const { return bitmap_; }
    explicit operator bool() const { return bitmap_ != nullptr; }
    // For a bitmap taken over by someone else.
    [[nodiscard]] CaptureBitmap Release() { return std::exchange(bitmap_, nullptr); }

private:
    ICaptureSystem& system_;
    CaptureBitmap bitmap_;
};

}  // namespace vn::scripting
