#pragma once
// A bitmap's pixels as 0xRRGGBB, top row first, read through a 32-bit DIB copy; empty for a null or
// unreadable bitmap.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace vn::testing {

inline std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap) {
    std::vector<std::uint32_t> pixels;
    BITMAP description{};
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof description, &description) != sizeof description) return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = description.bmWidth;
    info.bmiHeader.biHeight = -description.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<std::size_t>(description.bmWidth) * description.bmHeight);
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, description.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    for (auto& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// The clipboard's CF_BITMAP, read with the clipboard open.
inline std::vector<std::uint32_t> ClipboardBitmapPixels() {
    std::vector<std::uint32_t> pixels;
    if (!::OpenClipboard(nullptr)) return pixels;
    pixels = BitmapPixels(static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP)));
    ::CloseClipboard();
    return pixels;
}

}  // namespace vn::testing
