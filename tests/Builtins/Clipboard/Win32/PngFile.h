#pragma once
// A small PNG with a transparent pixel, written through GDI+ for the image tests.
#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "Presentation/Win32/GdiplusSession.h"

namespace vn::scripting::testing {

// A 2x1 PNG: the left pixel fully transparent black, the right opaque blue.
inline bool WriteTransparentPng(const std::wstring& path) {
    const app::ScopedGdiplusSession session;
    if (!session) return false;
    const std::uint32_t pixels[2] = {0x00000000, 0xFF0000FF};
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(pixels)),
                                  &bitmap) != Gdiplus::Ok)
        return false;
    UINT count = 0, bytes = 0;
    Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &bytes);
    std::vector<std::uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::DllExports::GdipGetImageEncoders(count, bytes, codecs);
    bool saved = false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring_view(codecs[i].MimeType) == L"image/png")
            saved = Gdiplus::DllExports::GdipSaveImageToFile(bitmap, path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
    return saved;
}

}  // namespace vn::scripting::testing
