// The splash picture: a PNG in the executable's resources, decoded with GDI+ into a GDI bitmap.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "App/Win32/MainWindow.h"
#include "Presentation/Win32/GdiplusSession.h"

namespace vn::app {
namespace {

// The colour that transparent parts of the PNG are blended with when the GDI bitmap is made.
constexpr Gdiplus::ARGB kOpaqueWhite = 0xFFFFFFFF;

}  // namespace

// Returns an empty object on any failure, from a missing resource to a decoding error; Paint then
// fills the window with the system colour. On success the caller owns the bitmap.
base::UniqueGdiObject LoadSplashPicture(HINSTANCE module, int resourceId) {
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!resource) return base::UniqueGdiObject();
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    if (!bytes || size == 0) return base::UniqueGdiObject();

    // The stream holds its own copy of the bytes. It is released after the GDI+ bitmap is disposed
    // of, because GDI+ may read from it for as long as that bitmap exists.
    IStream* stream = ::SHCreateMemStream(static_cast<const BYTE*>(bytes), size);
    if (!stream) return base::UniqueGdiObject();
    HBITMAP bitmapHandle = nullptr;
    {
        // The block closes the GDI+ session after the image is disposed of; the GDI bitmap does
        // not depend on the session.
        ScopedGdiplusSession gdiplus;
        if (gdiplus) {
            Gdiplus::GpBitmap* bitmap = nullptr;
            if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok && bitmap) {
                if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(bitmap, &bitmapHandle, kOpaqueWhite) !=
                    Gdiplus::Ok)
                    bitmapHandle = nullptr;
                Gdiplus::DllExports::GdipDisposeImage(bitmap);
            }
        }
    }
    stream->Release();
    return base::UniqueGdiObject(bitmapHandle);
}

}  // namespace vn::app
