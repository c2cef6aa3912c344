#pragma once
// Drawing functions of the dialogs: rounded rectangles (GDI+ with anti-aliasing, or GDI), and text that
// keeps paths and Latin words in their order in a mirrored dialog.
//
// Thread: the caller's; nothing here is shared.
#include <windows.h>

#include <string>
#include <string_view>

namespace vn::app::dialogs {

void DrawRoundedRect(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, int borderWidth,
                     bool antialias);
void DrawRoundedBorder(HDC dc, const RECT& rect, int radius, COLORREF color, int width, bool antialias);
// U+202A, the text, U+202C.
std::u16string EmbedLeftToRight(std::u16string_view text);
// In a mirrored device context a text whose first strong character is left to right (or any text when
// forceEmbed) is drawn embedded left to right with DT_RTLREADING; otherwise unchanged.
void DrawTextDirectional(HDC dc, std::u16string_view text, RECT& rect, UINT format, bool forceEmbed);

}  // namespace vn::app::dialogs
