#pragma once
// The image-file rules the Capture and Clipboard builtins share: which format a file name asks for,
// and the one System-stream line of a failed image operation.
//
// Thread: any.
#include <cstdint>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

enum class ImageFileFormat : std::uint32_t { Bmp = 0, Png = 1, Jpeg = 2 };

// ".png", ".bmp", ".jpg" or ".jpeg" in any letter case, taken from the file name's last dot (an
// alternate data stream after a colon is not part of it). Any other extension, or none, fails the
// builtin with string 392.
bool ImageFormatFromFileName(std::u16string_view fileName, ImageFileFormat& format, BuiltinResult& result);

// The id's text with the builtin's name and the path for its "%s" conversions (a text with one uses only
// the name), cut to 2,047 characters, as one line on the System stream.
void LogImageFailure(base::StringId id, std::u16string_view builtinName, std::u16string_view path);

}  // namespace vn::scripting
