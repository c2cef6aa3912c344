#pragma once
// Dialog layout: every size is a constant in 96-dpi pixels scaled to the dialog's DPI, every text is
// measured in the font it is drawn in, and the client size follows from the rows. The layout is pure:
// the host hands it a measurer and gets rectangles back, so it is tested with a fake measurer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app::dialogs {

// (v × dpi + 48) / 96, rounding half away from zero for negative products too.
std::int32_t ScaleForDpi(std::int32_t value, std::int32_t dpi);

// The layout constants, in 96-dpi pixels.
struct LayoutConstants {
    static constexpr int kSideMargin = 22;
    static constexpr int kTopMargin = 20;
    static constexpr int kBottomMargin = 18;
    static constexpr int kRowGap = 12;
    static constexpr int kGapAfterHeading = 8;
    static constexpr int kGapBetweenChoices = 6;
    static constexpr int kGapBeforeButtons = 18;
    static constexpr int kStackedLabelGap = 4;
    static constexpr int kLabelColumnGap = 12;
    static constexpr int kStackedLabelThresholdPercent = 40;
    static constexpr int kBorderWidth = 1;
    static constexpr int kEditBoxMinHeight = 32;
    static constexpr int kBoxInsetX = 8;
    static constexpr int kBoxInsetY = 6;
    static constexpr int kCalloutInsetX = 12;
    static constexpr int kCalloutInsetY = 10;
    static constexpr int kCalloutStripWidth = 3;
    static constexpr int kIconMinSize = 16;
    static constexpr int kIconSizePercent = 75;
    static constexpr int kIconTextGap = 8;
    static constexpr int kChoiceInsetX = 14;
    static constexpr int kChoiceInsetY = 10;
    static constexpr int kChoiceDetailGap = 2;
    static constexpr int kCheckBoxSize = 16;
    static constexpr int kCheckBoxGap = 6;
    static constexpr int kButtonMinWidth = 84;
    static constexpr int kButtonMinHeight = 32;
    static constexpr int kButtonInsetX = 14;
    static constexpr int kButtonInsetY = 7;
    static constexpr int kButtonGap = 8;
    static constexpr int kDefaultListLines = 10;  // a count, not scaled
    static constexpr int kEditToListGap = 6;
    static constexpr int kListItemInsetY = 6;
    static constexpr int kListItemInsetX = 8;
    static constexpr int kListInnerInset = 3;
};

struct LayoutMetrics {
    std::int32_t dpi = 96;
    std::int32_t width = 420;          // DialogOptions::width
    std::int32_t scrollBarWidth = 17;  // SM_CXVSCROLL at the dpi, already in pixels
    std::int32_t S(std::int32_t value) const { return ScaleForDpi(value, dpi); }
};

enum class DialogFontKind : std::int32_t { Heading = 0, Body = 1, Emphasis = 2, Small = 3, Value = 4 };

struct TextSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // maxWidth <= 0: one line; otherwise wrapped at maxWidth.
    virtual TextSize Measure(DialogFontKind font, std::u16string_view text, std::int32_t maxWidth) = 0;
};

struct LayoutRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const LayoutRect&) const = default;
};

struct RowLayout {
    bool visible = false;
    LayoutRect rowRect;
    LayoutRect labelRect;
    LayoutRect boxRect;
    LayoutRect controlRect;
    LayoutRect detailRect;
    LayoutRect iconRect;
    std::vector<LayoutRect> buttonRects;
    std::u16string displayText;  // a ValueText after wrapping
    bool labelAbove = false;
    bool needsScrollBar = false;
    std::int32_t itemHeight = 0;
    std::int32_t itemInset = 0;
};

struct DialogLayout {
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::int32_t contentWidth = 0;
    std::vector<RowLayout> rows;
};

// Each row's maxHeight = maxHeightPercent × workAreaHeight / 100, or 0 when the percentage is not positive.
void ApplyHeightCaps(std::vector<DialogRow>& rows, std::int32_t workAreaHeight);
DialogLayout LayoutRows(const std::vector<DialogRow>& rows, TextMeasurer& measurer, const LayoutMetrics& metrics);
// max(S(84), single-line width in the Emphasis font + 2 × S(14)).
std::int32_t MeasureButtonWidth(TextMeasurer& measurer, const LayoutMetrics& metrics, std::u16string_view text);
// Breaks a path only after '\' or '/'; a segment wider than maxWidth stays whole.
std::u16string WrapPathAtSeparators(TextMeasurer& measurer, std::u16string_view text, std::int32_t maxWidth);

}  // namespace vn::app::dialogs
