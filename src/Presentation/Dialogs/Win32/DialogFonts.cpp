/*
 * Turns a DPI value and the dialog settings into the set of fonts a dialog draws with, and
 * measures text with them for the layout. Sizes are worked out in points, scaled by a factor per
 * font and converted to pixels, so a set fits one DPI value only and has to be built again when
 * that changes. The measurer selects fonts from such a set into a memory device context, so the
 * set must outlive it. The search for the glyph font runs once and its answer is kept for the
 * process.
 */
#include "Presentation/Dialogs/Win32/DialogFonts.h"

#include <cmath>
#include <mutex>
#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Dialogs/DialogSettings.h"

namespace vn::app::dialogs {
namespace {

constexpr wchar_t kGlyphFace[] = L"Segoe MDL2 Assets";

// Converts points to pixels at 72 points per inch. The negative sign makes GDI take the number as
// character height instead of cell height. For 13 points, factor 27/26 and 96 DPI this is 13.5 *
// 96 / 72 = 18, so -18.
int CharacterHeight(double points, double factor, int dpi) {
    return -static_cast<int>(std::lround(points * factor * dpi / 72.0));
}

}  // namespace

HFONT MakeFont(int height, int weight, std::u16string_view face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    face.copy(reinterpret_cast<char16_t*>(font.lfFaceName), length);
    font.lfFaceName[length] = L'\0';
    return ::CreateFontIndirectW(&font);
}

// The set keeps ownership of the returned handle, which dies when the set is replaced or
// destroyed.
HFONT DialogFontSet::Of(DialogFontKind kind) const {
    switch (kind) {
        case DialogFontKind::Heading: return static_cast<HFONT>(heading.Get());
        case DialogFontKind::Emphasis: return static_cast<HFONT>(emphasis.Get());
        case DialogFontKind::Small: return static_cast<HFONT>(small.Get());
        case DialogFontKind::Value: return static_cast<HFONT>(value.Get());
        case DialogFontKind::Body: break;
    }
    return static_cast<HFONT>(body.Get());
}

bool GlyphFontInstalled() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        HDC screen = ::GetDC(nullptr);
        // Without a screen device context the answer stays false for the rest of the process, as
        // call_once does not run again.
        if (!screen) return;
        LOGFONTW query{};
        query.lfCharSet = DEFAULT_CHARSET;
        ::lstrcpynW(query.lfFaceName, kGlyphFace, LF_FACESIZE);
        ::EnumFontFamiliesExW(
            screen, &query,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) noexcept -> int {
                *reinterpret_cast<bool*>(found) = true;
                return 0;  // one is enough
            },
            reinterpret_cast<LPARAM>(&installed), 0);
        ::ReleaseDC(nullptr, screen);
    });
    return installed;
}

bool ShouldUseManropeFont() {
    return ShouldUseManropeFont(CurrentDialogSettings()->general.engine_ui_font_family, base::GetUiLocaleName());
}

DialogFontSet CreateDialogFonts(int dpi, bool useManrope, std::optional<int> pointSizeOverride) {
    const auto settings = CurrentDialogSettings();
    const double points = pointSizeOverride ? *pointSizeOverride : settings->general.engine_ui_font_size_pt;
    // The edit font takes this resolved face even when the other texts use Manrope.
    const std::u16string resolved =
        ResolveUiFontFace(settings->general.engine_ui_font_family, base::GetUiLocaleName());
    const std::u16string mainFace = useManrope ? std::u16string(kManropeFace) : resolved;

    DialogFontSet fonts;
    fonts.heading.Reset(MakeFont(CharacterHeight(points, 27.0 / 26.0, dpi), useManrope ? 800 : 700, mainFace));
    fonts.body.Reset(MakeFont(CharacterHeight(points, 1.0, dpi), useManrope ? 600 : 400, mainFace));
    fonts.emphasis.Reset(MakeFont(CharacterHeight(points, 1.0, dpi), useManrope ? 800 : 600, mainFace));
    fonts.small.Reset(MakeFont(CharacterHeight(points, 12.0 / 13.0, dpi), 400, mainFace));
    fonts.value.Reset(
        MakeFont(CharacterHeight(points, 23.0 / 26.0, dpi), 400, settings->general.engine_edit_font_family));
    fonts.edit.Reset(MakeFont(CharacterHeight(points, 1.0, dpi), 400, resolved));
    // A null glyph font tells callers that the symbols are not available. The height is 16 pixels
    // at 96 DPI and 24 at 144.
    if (GlyphFontInstalled())
        fonts.glyph.Reset(MakeFont(-((16 * dpi + 48) / 96), 400, base::AsUtf16(kGlyphFace)));
    fonts.usesManrope = useManrope;
    return fonts;
}

Win32TextMeasurer::Win32TextMeasurer(const DialogFontSet& fonts) : dc_(::CreateCompatibleDC(nullptr)), fonts_(fonts) {}

Win32TextMeasurer::~Win32TextMeasurer() {
    if (dc_) ::DeleteDC(dc_);
}

TextSize Win32TextMeasurer::Measure(DialogFontKind font, std::u16string_view text, std::int32_t maxWidth) {
    if (text.empty() || !dc_) return {};
    HGDIOBJ old = ::SelectObject(dc_, fonts_.Of(font));
    // Without a width limit the text is measured as one line, and the large right edge is only a
    // starting value that DT_CALCRECT replaces.
    RECT rect{0, 0, maxWidth > 0 ? maxWidth : 16383, 0};
    const UINT format =
        maxWidth > 0 ? DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX : DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX;
    ::DrawTextW(dc_, base::AsWide(text).data(), static_cast<int>(text.size()), &rect, format);
    // Takes the set's font out of the device context again, since a font that is still selected
    // should not be deleted.
    if (old) ::SelectObject(dc_, old);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace vn::app::dialogs
