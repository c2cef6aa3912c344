#pragma once
// Image files and GDI bitmaps through GDI+: what the Capture and Clipboard image builtins read and
// write. Each call holds one use of the program's GDI+ session for its duration. A bitmap handed out
// here belongs to the caller, who deletes it with DeleteGdiObject; calls that take one never keep it.
//
// Thread: any.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "Builtins/Capture/ImageFiles.h"

namespace vn::scripting {

// Pictures larger than 8,192 x 8,192 are refused: 256 MB at 4 bytes a pixel.
inline constexpr std::uint64_t kMaxImagePixels = 67'108'864;

// Any format GDI+ decodes, blended over opaque white; null on any failure, or a width or height of 0,
// or more than kMaxImagePixels.
HBITMAP LoadImageFileAsBitmap(std::u16string_view path);

// Writes the bitmap with the format's encoder (JPEG at quality 90; anything but PNG and JPEG as BMP),
// replacing an existing file. False for a null bitmap or any GDI+ failure.
bool SaveBitmapToImageFile(HBITMAP bitmap, std::u16string_view path, ImageFileFormat format);

// Deletes the object when there is one and leaves the handle null.
template <typename Handle>
void DeleteGdiObject(Handle& object) {
    if (object != nullptr) ::DeleteObject(object);
    object = nullptr;
}

}  // namespace vn::scripting
