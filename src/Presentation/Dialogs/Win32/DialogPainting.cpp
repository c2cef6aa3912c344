// Painting of the dialog surface, the owner-drawn buttons and list items, and the drawing functions
// they share. Surfaces are drawn into a memory bitmap and copied in one BitBlt so nothing flickers.
#include "Presentation/Dialogs/Win32/DialogPainting.h"

#include <commctrl.h>
#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/Win32/DialogState.h"

namespace vn::app::dialogs {
namespace {

namespace gp = Gdiplus::DllExports;

// A COLORREF keeps red in its low byte while ARGB keeps blue there, so the channels are
// reassembled one by one. RGB(255, 128, 0), stored as 0x000080FF, becomes 0xFFFF8000; the top byte
// makes it fully opaque.
Gdiplus::ARGB Opaque(COLORREF color) {
    return 0xFF000000u | (static_cast<Gdiplus::ARGB>(GetRValue(color)) << 16) |
           (static_cast<Gdiplus::ARGB>(GetGValue(color)) << 8) | GetBValue(color);
}

// Adds the four corner arcs clockwise from the top left; GDI+ joins consecutive arcs with straight
// lines, so the sides need no calls of their own. The radius is capped at half the shorter side: a
// 20 by 10 box with radius 8 gets 5, which keeps opposite arcs from overlapping.
void AddRoundedRectPath(Gdiplus::GpPath* path, float x, float y, float width, float height, float radius) {
    const float r = std::min(std::min(width, height) / 2.0f, radius);
    // Zero-sized arcs are not valid, and StrokeInset can pass a negative radius when half the pen
    // is wider than the corner, so such shapes become plain rectangles.
    if (r <= 0.0f) {
        gp::GdipAddPathRectangle(path, x, y, width, height);
        return;
    }
    const float d = 2.0f * r;
    gp::GdipAddPathArc(path, x, y, d, d, 180.0f, 90.0f);
    gp::GdipAddPathArc(path, x + width - d, y, d, d, 270.0f, 90.0f);
    gp::GdipAddPathArc(path, x + width - d, y + height - d, d, d, 0.0f, 90.0f);
    gp::GdipAddPathArc(path, x, y + height - d, d, d, 90.0f, 90.0f);
    // Closing the figure draws the left side, from the end of the last arc back to the start of
    // the first.
    gp::GdipClosePathFigure(path);
}

// A GDI+ graphics on a device context, anti-aliased, with half-pixel offset.
class SmoothGraphics {
public:
    explicit SmoothGraphics(HDC dc) {
        // A failed creation leaves the pointer null; callers test Get() and fall back to plain
        // GDI.
        if (gp::GdipCreateFromHDC(dc, &graphics_) != Gdiplus::Ok) graphics_ = nullptr;
        if (graphics_) {
            gp::GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeAntiAlias);
            // With the half-pixel offset, whole coordinates lie on pixel edges, so a fill from 0
            // to 10 covers exactly pixels 0 to 9 instead of blurring over its neighbours.
            gp::GdipSetPixelOffsetMode(graphics_, Gdiplus::PixelOffsetModeHalf);
        }
    }
    // The destructor deletes the graphics object, so a copy would delete it twice.
    SmoothGraphics(const SmoothGraphics&) = delete;
    SmoothGraphics& operator=(const SmoothGraphics&) = delete;
    ~SmoothGraphics() {
        if (graphics_) gp::GdipDeleteGraphics(graphics_);
    }
    Gdiplus::GpGraphics* Get() const { return graphics_; }

private:
    Gdiplus::GpGraphics* graphics_ = nullptr;
};

// Draws a border whose outer edge lies on the rectangle. GDI+ centres a pen on its path, so the
// path moves in by half the width: for a box from 0 to 100 and width 2 it runs from 1 to 99, and
// the ink covers 0 to 2 and 98 to 100. The corner radius shrinks by the same half so the outer
// curve keeps the requested radius.
void StrokeInset(Gdiplus::GpGraphics* graphics, const RECT& rect, int radius, COLORREF color, int width) {
    Gdiplus::GpPath* path = nullptr;
    if (gp::GdipCreatePath(Gdiplus::FillModeAlternate, &path) != Gdiplus::Ok) return;
    const float half = width / 2.0f;
    AddRoundedRectPath(path, rect.left + half, rect.top + half, static_cast<float>(rect.right - rect.left - width),
                       static_cast<float>(rect.bottom - rect.top - width), radius - half);
    Gdiplus::GpPen* pen = nullptr;
    if (gp::GdipCreatePen1(Opaque(color), static_cast<float>(width), Gdiplus::UnitPixel, &pen) == Gdiplus::Ok) {
        gp::GdipDrawPath(graphics, pen, path);
        gp::GdipDeletePen(pen);
    }
    gp::GdipDeletePath(path);
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// A memory bitmap of a size, selected into a memory device context, with layout mirroring off.
class MemorySurface {
public:
    // A size of zero or less, or a failed creation, leaves the object testing false; Dc() may be
    // used only after that test.
    MemorySurface(HDC target, int width, int height) {
        if (width <= 0 || height <= 0) return;
        dc_ = ::CreateCompatibleDC(target);
        // The bitmap must match the target, not the new memory context, which starts with a
        // monochrome bitmap and would yield one without colours.
        bitmap_ = dc_ ? ::CreateCompatibleBitmap(target, width, height) : nullptr;
        if (!bitmap_) return;
        old_ = ::SelectObject(dc_, bitmap_);
        ::SetLayout(dc_, 0);
    }
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;
    // The old bitmap goes back first because GDI does not delete a bitmap that is still selected
    // into a context. A context whose bitmap could not be created is released here too.
    ~MemorySurface() {
        if (old_) ::SelectObject(dc_, old_);
        if (bitmap_) ::DeleteObject(bitmap_);
        if (dc_) ::DeleteDC(dc_);
    }
    explicit operator bool() const { return bitmap_ != nullptr; }
    HDC Dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Copies the memory surface to the target, keeping the picture's orientation in a mirrored target.
void CopyPreservingOrientation(HDC target, int x, int y, int width, int height, HDC source) {
    const DWORD layout = ::GetLayout(target);
    // GDI_ERROR has all bits set, so it would pass the LAYOUT_RTL test if it were not excluded
    // first.
    const bool mirrored = layout != GDI_ERROR && (layout & LAYOUT_RTL);
    // Without this flag, BitBlt into a right-to-left context would flip the finished picture, text
    // included. The caller's layout is put back afterwards.
    if (mirrored) ::SetLayout(target, layout | LAYOUT_BITMAPORIENTATIONPRESERVED);
    ::BitBlt(target, x, y, width, height, source, 0, 0, SRCCOPY);
    if (mirrored) ::SetLayout(target, layout);
}

// Picks the stock icon that stands in for a glyph; every code not listed gets the information
// icon.
LPCWSTR SystemIconOf(std::uint16_t glyph) {
    switch (glyph) {
        case 0xE7BA: return IDI_WARNING;
        case 0xEA39: return IDI_ERROR;
        case kQuestionGlyph: return IDI_QUESTION;
        default: return IDI_INFORMATION;
    }
}

// Draws the callout's symbol as a font glyph in the given colour when the glyph font is available,
// otherwise as a system icon, which keeps its own colours and ignores the colour argument.
void DrawCalloutIcon(DialogState& state, HDC dc, const RECT& iconRect, std::uint16_t glyph, COLORREF color) {
    const int height = iconRect.bottom - iconRect.top;
    if (state.fonts.glyph) {
        // The font is kept in the state between paints and is rebuilt only when the icon height
        // differs, as after a change of DPI.
        if (!state.glyphFont || state.glyphFontHeight != height) {
            LOGFONTW font{};
            // A negative height asks for the character height rather than the cell height, so the
            // glyph is sized to the icon rectangle without extra leading.
            font.lfHeight = -height;
            font.lfWeight = FW_NORMAL;
            font.lfCharSet = DEFAULT_CHARSET;
            font.lfQuality = CLEARTYPE_QUALITY;
            ::lstrcpynW(font.lfFaceName, L"Segoe MDL2 Assets", LF_FACESIZE);
            state.glyphFont.Reset(::CreateFontIndirectW(&font));
            state.glyphFontHeight = height;
        }
        // If the font could not be created, control falls through to the system icons, and the
        // next paint tries again.
        if (state.glyphFont) {
            HGDIOBJ old = ::SelectObject(dc, state.glyphFont.Get());
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, color);
            const wchar_t text[1] = {static_cast<wchar_t>(glyph)};
            RECT rect = iconRect;
            ::DrawTextW(dc, text, 1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX | DT_NOCLIP);
            ::SelectObject(dc, old);
            return;
        }
    }
    // Without the glyph font (Wine, older systems) the system icons stand in.
    const int size = std::min(height, static_cast<int>(iconRect.right - iconRect.left));
    // LoadIconWithScaleDown lives in version 6 of the common controls only (the import library lacks it).
    using LoadScaled = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    // The lookup runs once and its result is kept, including a null one, which sends every later
    // call to LoadIconW.
    static const auto loadScaled = reinterpret_cast<LoadScaled>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"comctl32.dll"), "LoadIconWithScaleDown")));
    HICON icon = nullptr;
    // Records who frees the icon: one from LoadIconWithScaleDown belongs to this function and is
    // destroyed at the end.
    bool owned = false;
    if (loadScaled && SUCCEEDED(loadScaled(nullptr, SystemIconOf(glyph), size, size, &icon)) && icon) owned = true;
    else icon = ::LoadIconW(nullptr, SystemIconOf(glyph));  // shared: never destroyed
    if (!icon) return;
    // The icon is square and centred on both axes. In a rectangle 20 wide and 32 high its size is
    // 20, with offsets 0 and 6.
    const int x = iconRect.left + (iconRect.right - iconRect.left - size) / 2;
    const int y = iconRect.top + (height - size) / 2;
    const DWORD layout = ::GetLayout(dc);
    const bool mirrored = layout != GDI_ERROR && (layout & LAYOUT_RTL);
    if (mirrored) ::SetLayout(dc, layout | LAYOUT_BITMAPORIENTATIONPRESERVED);
    ::DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
    if (mirrored) ::SetLayout(dc, layout);
    if (owned) ::DestroyIcon(icon);
}

}  // namespace

// Fills the shape and then strokes the border over it, inside the rectangle. GDI+ is used when
// antialiasing is wanted and a graphics object can be made; otherwise GDI draws the same shape
// with hard edges. A border width of 0 gives a fill only.
void DrawRoundedRect(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, int borderWidth,
                     bool antialias) {
    if (IsEmpty(rect)) return;
    if (antialias) {
        SmoothGraphics graphics(dc);
        if (graphics.Get()) {
            Gdiplus::GpPath* path = nullptr;
            if (gp::GdipCreatePath(Gdiplus::FillModeAlternate, &path) == Gdiplus::Ok) {
                AddRoundedRectPath(path, static_cast<float>(rect.left), static_cast<float>(rect.top),
                                   static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top),
                                   static_cast<float>(radius));
                Gdiplus::GpSolidFill* brush = nullptr;
                if (gp::GdipCreateSolidFill(Opaque(fill), &brush) == Gdiplus::Ok) {
                    gp::GdipFillPath(graphics.Get(), brush, path);
                    gp::GdipDeleteBrush(brush);
                }
                gp::GdipDeletePath(path);
            }
            if (borderWidth > 0) StrokeInset(graphics.Get(), rect, radius, border, borderWidth);
            return;
        }
    }
    HBRUSH brush = ::CreateSolidBrush(fill);
    // PS_INSIDEFRAME keeps a thick pen within the rectangle, as StrokeInset does. RoundRect takes
    // the width and height of the corner ellipse, hence twice the radius in the call below.
    HPEN pen = borderWidth > 0 ? ::CreatePen(PS_INSIDEFRAME, borderWidth, border) : ::CreatePen(PS_NULL, 0, 0);
    if (brush && pen) {
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
    }
    // Either object can exist without the other, so each is checked on its own, after both have
    // been selected out of the context.
    if (brush) ::DeleteObject(brush);
    if (pen) ::DeleteObject(pen);
}

// Draws only the outline and leaves the inside untouched, so it can go around something already
// painted.
void DrawRoundedBorder(HDC dc, const RECT& rect, int radius, COLORREF color, int width, bool antialias) {
    if (IsEmpty(rect) || width <= 0) return;
    if (antialias) {
        SmoothGraphics graphics(dc);
        if (graphics.Get()) {
            StrokeInset(graphics.Get(), rect, radius, color, width);
            return;
        }
    }
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, width, color);
    if (!pen) return;
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // RoundRect also fills with the current brush; the null brush stops that. It is a stock
    // object, so it is not deleted.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// U+202A opens a left-to-right embedding and U+202C closes it, so the text grows by two units:
// "abc" becomes five.
std::u16string EmbedLeftToRight(std::u16string_view text) {
    std::u16string embedded;
    embedded.reserve(text.size() + 2);
    embedded += u'\u202A';
    embedded += text;
    embedded += u'\u202C';
    return embedded;
}

// Draws text so that its punctuation falls on the correct side in a mirrored context. An
// unmirrored context gets the format unchanged. In a mirrored one the choice depends on the
// reading direction and on whether lines wrap; forceEmbed treats the text as left-to-right without
// examining it. The length is passed explicitly, so the view need not end in a null.
void DrawTextDirectional(HDC dc, std::u16string_view text, RECT& rect, UINT format, bool forceEmbed) {
    const DWORD layout = ::GetLayout(dc);
    const bool mirrored = layout != GDI_ERROR && (layout & LAYOUT_RTL);
    if (!mirrored) {
        ::DrawTextW(dc, base::AsWide(text).data(), static_cast<int>(text.size()), &rect, format);
        return;
    }
    if (!forceEmbed && !ReadsLeftToRight(text)) {
        // An Arabic text is a right-to-left paragraph even when it opens with a Latin name or an insert
        // ("Vantrel ...", "%1 ..."): the reading order is said, not left to the first strong character,
        // so the name stands at the right edge and the full stop at the left end, line after line.
        ::DrawTextW(dc, base::AsWide(text).data(), static_cast<int>(text.size()), &rect, format | DT_RTLREADING);
        return;
    }
    if (format & DT_WORDBREAK) {
        // Wrapped lines are reordered one by one, so an embedding opened before the first line does
        // not reach the next ones (their end punctuation would jump to the front). A left-to-right
        // paragraph keeps every line in order and still starts at the mirrored dialog's leading edge.
        ::DrawTextW(dc, base::AsWide(text).data(), static_cast<int>(text.size()), &rect, format & ~DT_RTLREADING);
        return;
    }
    // A single line can be embedded whole: the paragraph reads right to left, while "Ready."
    // inside it keeps its full stop on the right. The string is a local so that it outlives the
    // call that reads it.
    const std::u16string embedded = EmbedLeftToRight(text);
    ::DrawTextW(dc, base::AsWide(std::u16string_view(embedded)).data(), static_cast<int>(embedded.size()), &rect,
                format | DT_RTLREADING);
}

// Paints the background, the frames around edits, read-only boxes and lists, and the callout boxes
// with their icons. The memory surface is not mirrored, so rectangles are flipped by hand for a
// right-to-left window.
void PaintDialog(DialogState& state, HDC target) {
    RECT client{};
    ::GetClientRect(state.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The loop uses one index for both rows and layout, so nothing is painted until a layout of
    // the same length exists.
    if (!state.hasLayout || state.layout.rows.size() != state.rows.size()) return;
    MemorySurface surface(target, width, height);
    if (!surface) {
        ::FillRect(target, &client, static_cast<HBRUSH>(state.backgroundBrush.Get()));
        return;
    }
    HDC dc = surface.Dc();
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(state.backgroundBrush.Get()));
    const bool mirrored = (::GetWindowLongPtrW(state.window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    // Flips a rectangle about the window's width when mirrored: with width 400, a box from 20 to
    // 120 lands at 280 to 380. Left and right swap roles so that left stays the smaller.
    const auto place = [&](const LayoutRect& r) {
        return mirrored ? RECT{width - r.right, r.top, width - r.left, r.bottom} : RECT{r.left, r.top, r.right, r.bottom};
    };
    // Sizes are given at 96 DPI, and adding 48 before dividing rounds to nearest. At 120 DPI the
    // radius is 768 / 96 = 8, the border 168 / 96 = 1 and the strip 408 / 96 = 4. The border never
    // drops below one pixel.
    const int radius = (6 * state.dpi + 48) / 96;
    const int border = std::max(1, (state.dpi + 48) / 96);
    const int strip = (3 * state.dpi + 48) / 96;
    const DialogPalette& p = *state.palette;
    // The frame of the row whose main control has the focus takes the accent colour, so a focus
    // move shows only once the dialog is repainted.
    HWND focus = ::GetFocus();
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const DialogRow& row = state.rows[i];
        const RowLayout& layout = state.layout.rows[i];
        if (!layout.visible) continue;
        if (row.kind == DialogRowKind::LabeledEdit || row.kind == DialogRowKind::ReadOnlyBox ||
            row.kind == DialogRowKind::ListBox) {
            const ControlEntry* main = state.MainControlOf(static_cast<int>(i));
            const bool focused = main && main->window == focus;
            DrawRoundedRect(dc, place(layout.boxRect), radius, p.field, focused ? p.accent : p.border, border,
                            state.antialias);
        } else if (row.kind == DialogRowKind::IconText) {
            const CalloutColors colors = CalloutColorsOf(p, row.icon);
            const RECT box = place(layout.boxRect);
            // The whole box is filled with the strip colour, then covered by the background colour
            // except for a band at the leading edge: the left, or the right when mirrored.
            DrawRoundedRect(dc, box, radius, colors.strip, colors.strip, 0, state.antialias);
            RECT inner = box;
            if (mirrored) inner.right -= strip;
            else inner.left += strip;
            DrawRoundedRect(dc, inner, radius, colors.background, colors.background, 0, state.antialias);
            // A glyph of 0 means the row names none, and the default for its icon kind is used.
            const std::uint16_t glyph = row.glyph != 0 ? row.glyph : DefaultGlyphOf(row.icon);
            DrawCalloutIcon(state, dc, place(layout.iconRect), glyph, colors.strip);
        }
    }
    // The positions were already mirrored by hand, so the copy must not mirror them a second time.
    CopyPreservingOrientation(target, 0, 0, width, height, dc);
}

// Draws one button in memory, background first, then body, ring and text, and copies it to the
// item's rectangle in one step. Pressed, disabled and focused come from the draw request; hover,
// default and the text layout come from the style.
void PaintOwnerDrawnButton(const DRAWITEMSTRUCT& item, const ButtonStyle& style) {
    if (!style.palette) return;
    const DialogPalette& p = *style.palette;
    const RECT bounds = item.rcItem;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    MemorySurface surface(item.hDC, width, height);
    if (!surface) return;
    HDC dc = surface.Dc();
    RECT all{0, 0, width, height};
    // The dialog's background colour shows outside the rounded corners and in the gap between body
    // and ring.
    if (HBRUSH background = ::CreateSolidBrush(p.background)) {
        ::FillRect(dc, &all, background);
        ::DeleteObject(background);
    }
    ButtonState state;
    state.pressed = (item.itemState & ODS_SELECTED) != 0;
    state.hovered = style.hovered;
    state.disabled = (item.itemState & ODS_DISABLED) != 0;
    const ButtonColors colors = ButtonColorsOf(p, style.kind, state);

    // Leaves room for the ring and an equal gap. With a border of 2 the body starts at 4, the ring
    // covers 0 to 2 and the gap 2 to 4.
    const int inset = 2 * style.borderWidth;
    const RECT body{inset, inset, width - inset, height - inset};
    DrawRoundedRect(dc, body, style.radius, colors.fill, colors.border, style.borderWidth, style.antialias);
    // The default button shows the ring even without focus, except for the Choice kind, which
    // needs the focus for it. ODS_NOFOCUSRECT suppresses only the ring that comes from focus.
    const bool focusRing = ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) ||
                           (style.isDefault && style.kind != ButtonKind::Choice);
    // Adding the inset to the radius keeps the ring's corners concentric with the body's.
    if (focusRing) DrawRoundedBorder(dc, all, style.radius + inset, p.accent, style.borderWidth, style.antialias);

    // The button's device context may be mirrored; the memory one is not, so mirror the text flag.
    const DWORD layout = ::GetLayout(item.hDC);
    // DrawTextDirectional reads the layout from the context it is given, so the flag must be set
    // before any text. The shapes above are symmetric and need no mirroring. The layout is reset
    // before the copy so that the source is read unmirrored.
    if (layout != GDI_ERROR && (layout & LAYOUT_RTL)) ::SetLayout(dc, LAYOUT_RTL);
    ::SetBkMode(dc, TRANSPARENT);
    if (style.kind == ButtonKind::Choice) {
        HGDIOBJ old = style.titleFont ? ::SelectObject(dc, style.titleFont) : nullptr;
        ::SetTextColor(dc, state.disabled ? colors.text : p.choiceTitle);
        // DrawTextW takes a writable rectangle and the style is const, so a copy is passed.
        RECT title = style.titleRect;
        DrawTextDirectional(dc, style.title, title, DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK, false);
        if (!style.detail.empty()) {
            if (style.detailFont) ::SelectObject(dc, style.detailFont);
            ::SetTextColor(dc, state.disabled ? colors.text : p.secondaryText);
            RECT detail = style.detailRect;
            DrawTextDirectional(dc, style.detail, detail, DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK, false);
        }
        if (old) ::SelectObject(dc, old);
    } else {
        HGDIOBJ old = style.titleFont ? ::SelectObject(dc, style.titleFont) : nullptr;
        ::SetTextColor(dc, colors.text);
        RECT text = body;
        DrawTextDirectional(dc, style.title, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX, false);
        if (old) ::SelectObject(dc, old);
    }
    ::SetLayout(dc, 0);
    CopyPreservingOrientation(item.hDC, bounds.left, bounds.top, width, height, dc);
}

// Draws one list row directly into the item's context: the background over the full width, then
// one line of text, cut with an ellipsis when it is too long.
void PaintListItem(const DRAWITEMSTRUCT& item, const ListStyle& style) {
    if (!style.palette) return;
    const DialogPalette& p = *style.palette;
    RECT rect = item.rcItem;
    // An item number of -1 is what an empty list box sends when it has the focus; it must not
    // count as selected, and only the field colour is painted for it.
    const bool selected = item.itemID != static_cast<UINT>(-1) && (item.itemState & ODS_SELECTED);
    if (HBRUSH brush = ::CreateSolidBrush(selected ? p.listSelection : p.field)) {
        ::FillRect(item.hDC, &rect, brush);
        ::DeleteObject(brush);
    }
    if (item.itemID == static_cast<UINT>(-1)) return;
    const LRESULT length = ::SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    // Covers both an empty string and LB_ERR, which is negative and must not reach the size
    // conversion below.
    if (length <= 0) return;
    // LB_GETTEXT also writes a terminating null, so a text of 5 characters needs 6.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = ::SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    if (copied <= 0) return;
    // LB_GETTEXTLEN may report more than the real length, so the string is cut to the count
    // actually copied, which also drops the null.
    text.resize(static_cast<std::size_t>(copied));
    HGDIOBJ old = style.font ? ::SelectObject(item.hDC, style.font) : nullptr;
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, p.text);
    // The inset is applied after the fill, so the selection colour still reaches both edges while
    // the text stands clear of them.
    rect.left += style.itemInset;
    rect.right -= style.itemInset;
    DrawTextDirectional(item.hDC, base::AsUtf16(text), rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX,
                        false);
    if (old) ::SelectObject(item.hDC, old);
}

}  // namespace vn::app::dialogs
