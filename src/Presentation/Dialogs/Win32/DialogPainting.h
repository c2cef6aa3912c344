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
// In a mirrored device context a text with a right-to-left letter is drawn as a right-to-left paragraph
// (DT_RTLREADING); any other text, or any text when forceEmbed, keeps its left-to-right order: a single
// line embedded left to right, a wrapped one as a left-to-right paragraph. Unmirrored: unchanged.
void DrawTextDirectional(HDC dc, std::u16string_view text, RECT& rect, UINT format, bool forceEmbed);

}  // namespace vn::app::dialogs
