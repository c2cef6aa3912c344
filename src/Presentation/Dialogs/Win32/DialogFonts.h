#pragma once
// The seven fonts of a dialog and the text measurer that measures with them.
//
// Thread: the dialog's own.
#include <windows.h>

#include <optional>
#include <string_view>

#include "Base/Win32/UniqueHandle.h"
#include "Presentation/Dialogs/DialogLayout.h"

namespace vn::app::dialogs {

// Move-only; a font that could not be created is absent (null).
struct DialogFontSet {
    base::UniqueGdiObject heading;
    base::UniqueGdiObject body;
    base::UniqueGdiObject emphasis;
    base::UniqueGdiObject small;
    base::UniqueGdiObject value;
    base::UniqueGdiObject edit;
    base::UniqueGdiObject glyph;  // only when "Segoe MDL2 Assets" is installed
    bool usesManrope = false;

    // The font of a measuring kind; a kind outside 0 to 4 means Body.
    HFONT Of(DialogFontKind kind) const;
};

// The point size comes from the override when set (the dialog gallery), else from the settings.
DialogFontSet CreateDialogFonts(int dpi, bool useManrope, std::optional<int> pointSizeOverride = std::nullopt);

// A ClearType TrueType font of the face (cut to 31 characters) at the height and weight; null on failure.
HFONT MakeFont(int height, int weight, std::u16string_view face);

// Whether the "Segoe MDL2 Assets" family is installed (tested once per process).
bool GlyphFontInstalled();

// True when the dialogs of this process may use Manrope (the configured face and the UI language).
bool ShouldUseManropeFont();

class Win32TextMeasurer final : public TextMeasurer {
public:
    explicit Win32TextMeasurer(const DialogFontSet& fonts);
    Win32TextMeasurer(const Win32TextMeasurer&) = delete;
    Win32TextMeasurer& operator=(const Win32TextMeasurer&) = delete;
    ~Win32TextMeasurer() override;
    TextSize Measure(DialogFontKind font, std::u16string_view text, std::int32_t maxWidth) override;

private:
    HDC dc_ = nullptr;
    const DialogFontSet& fonts_;
};

}  // namespace vn::app::dialogs
