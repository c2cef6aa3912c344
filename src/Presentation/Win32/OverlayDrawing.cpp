/*
 * Shared GDI helpers that build fonts, convert colours and draw a panel's border. MakeOverlayFont
 * resolves the face for the UI language and turns points into a height for the DPI before MakeFont
 * creates the font.
 */
#include "Presentation/Win32/OverlayDrawing.h"

#include <algorithm>
#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Hint/HintPlacement.h"

namespace vn::app {

base::UniqueGdiObject MakeFont(std::u16string_view face, std::int32_t height, bool bold, bool italic, BYTE quality) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = quality;
    // LF_FACESIZE is 32, so a longer name is cut to 31 characters and the zeroed last one ends the
    // string.
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.begin(), length, reinterpret_cast<char16_t*>(font.lfFaceName));
    return base::UniqueGdiObject(::CreateFontIndirectW(&font));
}

base::UniqueGdiObject MakeOverlayFont(std::u16string_view face, std::uint32_t points, bool bold, bool italic,
                                      std::uint32_t dpi) {
    const std::u16string resolved = dialogs::ResolveUiFontFace(face, base::GetUiLocaleName());
    return MakeFont(resolved, FontHeightForPoints(points, dpi), bold, italic, ANTIALIASED_QUALITY);
}

COLORREF ToColorRef(std::uint32_t argb) {
    // The alpha byte is dropped: 0xFF202040 gives red 0x20, green 0x20 and blue 0x40.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void DrawHintBorder(HWND window, HDC dc, std::uint32_t backgroundArgb, std::int32_t width) {
    if (width <= 0) return;
    const base::UniqueGdiObject brush(::CreateSolidBrush(ToColorRef(HintBorderColor(backgroundArgb))));
    if (!brush) return;
    // GetWindowRgn copies into an existing region, so an empty one is made first. It returns ERROR
    // for a window without a region, which then gets the rectangular border below.
    const base::UniqueGdiObject region(::CreateRectRgn(0, 0, 0, 0));
    if (region && ::GetWindowRgn(window, static_cast<HRGN>(region.Get())) != ERROR) {
        ::FrameRgn(dc, static_cast<HRGN>(region.Get()), static_cast<HBRUSH>(brush.Get()), width, width);
        return;
    }
    RECT rect{};
    ::GetClientRect(window, &rect);
    // FrameRect draws one pixel thick, so width 3 on a 100x40 client area frames 100x40, 98x38 and
    // 96x36.
    for (std::int32_t i = 0; i < width && rect.right > rect.left && rect.bottom > rect.top; ++i) {
        ::FrameRect(dc, &rect, static_cast<HBRUSH>(brush.Get()));
        ::InflateRect(&rect, -1, -1);
    }
}

}  // namespace vn::app
