/*
 * Computes the splash's scaled measurements and fits its texts without drawing. The two fitting
 * functions ask a predicate from the caller whether a candidate fits, so measuring stays with the
 * caller.
 */
#include "App/Shell/SplashLayout.h"

#include <cmath>
#include <cstdint>

#include "Base/Numbers/MulDivRounded.h"

namespace vn::app {

bool SplashUsesDarkPicture(Theme theme, bool systemAppsUseLightTheme) {
    return theme == Theme::Dark || (theme == Theme::System && !systemAppsUseLightTheme);
}

int ScaleForDpi(int length96, int dpi) { return base::MulDivRounded(length96, dpi, 96); }

SplashRect ScaleForDpi(SplashRect rect96, int dpi) {
    return {ScaleForDpi(rect96.left, dpi), ScaleForDpi(rect96.top, dpi), ScaleForDpi(rect96.right, dpi),
            ScaleForDpi(rect96.bottom, dpi)};
}

// A point is 1/72 inch: 11 points at 96 dpi are 14.67 pixels, which gives -15.
int FontHeightForPoints(double points, int dpi) { return -static_cast<int>(std::lround(dpi * points / 72.0)); }

TitleParts SplitTitleAtFirstStop(std::u16string_view title) {
    const auto stop = title.find(u'.');
    if (stop == std::u16string_view::npos) return {title, {}, {}};
    return {title.substr(0, stop), title.substr(stop, 1), title.substr(stop + 1)};
}

double FitTaglinePointSize(const std::function<bool(double points)>& fitsOnOneLine) {
    // Half-point steps from 11 down to 6.5 are measured; 6 is the floor.
    for (int halfPoints = 22; halfPoints > 12; --halfPoints) {
        const double points = halfPoints / 2.0;
        if (fitsOnOneLine(points)) return points;
    }
    return 6.0;
}

std::u16string EllipsizeToHeight(std::u16string_view text, const std::function<bool(std::u16string_view)>& fits) {
    if (text.empty() || fits(text)) return std::u16string(text);
    std::u16string candidate;
    // The test lowers keep before the body runs, so the first candidate already lacks the last
    // unit. The search goes down one unit at a time because fits is only known by asking.
    for (std::size_t keep = text.size(); keep-- > 0;) {
        // Never keep half of a surrogate pair.
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) continue;
        candidate.assign(text.substr(0, keep));
        candidate += u'\u2026';
        // At keep 0 the candidate is the ellipsis alone and is returned without asking.
        if (keep == 0 || fits(candidate)) return candidate;
    }
    return u"\u2026";
}

}  // namespace vn::app
