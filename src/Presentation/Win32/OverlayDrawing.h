#pragma once
// GDI pieces shared by the hint box and the display messages: their fonts, their border, and whether the
// interface language reads right to left.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "Base/Win32/UniqueHandle.h"

namespace vn::app {

// A GDI font of that LOGFONT height: weight 700 when bold else 400, the default character set, TrueType
// output precision and the given quality. Empty when it could not be made.
base::UniqueGdiObject MakeFont(std::u16string_view face, std::int32_t height, bool bold, bool italic, BYTE quality);

// A font for an overlay at a DPI: the size in points (capped), the face resolved for the UI language.
base::UniqueGdiObject MakeOverlayFont(std::u16string_view face, std::uint32_t points, bool bold, bool italic,
                                      std::uint32_t dpi);

// Frames the window's region (or, without one, the client rectangle `width` times shrinking inwards) in
// the border colour of the background. Nothing for a width of 0 or less.
void DrawHintBorder(HWND window, HDC dc, std::uint32_t backgroundArgb, std::int32_t width);

COLORREF ToColorRef(std::uint32_t argb);

}  // namespace vn::app
