#pragma once
// Pictures between image files and the clipboard's CF_BITMAP: the platform half of ClipboardLoadImage
// and ClipboardSaveImage. Windows decodes and encodes with GDI+; the native build has no image codec,
// so it answers that nothing could be loaded and that the clipboard holds no picture.
//
// The clipboard is held open (under the process's clipboard lock) only while a handle is fetched or
// placed, never while a file is read or written.
// Thread: any.
#include <cstdint>
#include <string_view>

#include "Builtins/Capture/ImageFiles.h"

namespace vn::scripting {

enum class [[nodiscard]] ImagePlaceOutcome : std::uint8_t {
    Placed,
    LoadFailed,  // the file could not be read as a picture within the size limit
    NotPlaced,   // the copy or the clipboard failed (busy, refused)
};
// Reads the image file and places it as the clipboard's only content.
ImagePlaceOutcome PlaceImageFileOnClipboard(std::u16string_view path);

enum class [[nodiscard]] ImageSaveOutcome : std::uint8_t {
    Saved,
    NoImage,     // no usable bitmap on the clipboard, or the clipboard stayed busy
    SaveFailed,  // the file could not be written
};
// Writes the clipboard's bitmap to the file in the format, replacing an existing file.
ImageSaveOutcome SaveClipboardImageToFile(std::u16string_view path, ImageFileFormat format);

}  // namespace vn::scripting
