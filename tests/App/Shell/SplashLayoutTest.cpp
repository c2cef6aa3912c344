/*
 * Checks the calculations behind the splash window, which need no window to run: scaling by dpi,
 * choice of picture, splitting of the title and fitting of text. The two fitting functions take a
 * callback that says whether a candidate fits, so the tests replace real text measurement with a
 * simple limit.
 */
#include "App/Shell/SplashLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "Base/Text/Utf.h"

namespace vn::app {
namespace {

// Halves round away from zero: at 120 dpi the factor is 1.25, so the status top of 250 becomes
// 312.5 and then 313. Font heights are negative, which in Windows asks for a character height
// rather than a cell height. The status height goes from 15 at 96 dpi to 31, not 30, at 192, so it
// is rounded from the point size at each dpi.
TEST(SplashLayout, ScalesLengthsAndFontsByDpi) {
    const struct {
        int dpi;
        int width, height, titleHeight, statusHeight;
        SplashRect status;
    } kRows[] = {
        {96, 480, 300, -36, -15, {40, 250, 240, 274}},
        {120, 600, 375, -45, -19, {50, 313, 300, 343}},
        {144, 720, 450, -54, -23, {60, 375, 360, 411}},
        {192, 960, 600, -72, -31, {80, 500, 480, 548}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.dpi);
        EXPECT_EQ(ScaleForDpi(kSplashWidth, row.dpi), row.width);
        EXPECT_EQ(ScaleForDpi(kSplashHeight, row.dpi), row.height);
        EXPECT_EQ(FontHeightForPoints(kTitlePoints, row.dpi), row.titleHeight);
        EXPECT_EQ(FontHeightForPoints(kStatusPoints, row.dpi), row.statusHeight);
        const SplashRect status = ScaleForDpi(kStatusRect, row.dpi);
        EXPECT_EQ(status.left, row.status.left);
        EXPECT_EQ(status.top, row.status.top);
        EXPECT_EQ(status.right, row.status.right);
        EXPECT_EQ(status.bottom, row.status.bottom);
    }
}

TEST(SplashLayout, ChoosesTheDarkPictureForDarkOrADarkSystem) {
    const struct {
        Theme theme;
        bool systemLight;
        bool dark;
    } kRows[] = {{Theme::Light, false, false}, {Theme::Light, true, false}, {Theme::Dark, true, true},
                 {Theme::System, true, false}, {Theme::System, false, true}};
    // The system setting counts only for Theme::System; an explicit light or dark theme ignores
    // it.
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.theme));
        EXPECT_EQ(SplashUsesDarkPicture(row.theme, row.systemLight), row.dark);
    }
}

TEST(SplashLayout, SplitsTheTitleAtItsFirstFullStop) {
    const struct {
        std::u16string_view title, before, stop, after;
    } kRows[] = {
        {u"Vantrel", u"Vantrel", u"", u""},
        {u"v.n", u"v", u".", u"n"},
        {u"Vantrel.", u"Vantrel", u".", u""},  // the empty last part is skipped when drawn
        {u".io", u"", u".", u"io"},
        {u"a.b.c", u"a", u".", u"b.c"},
        {u"", u"", u"", u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.title));
        const TitleParts parts = SplitTitleAtFirstStop(row.title);
        EXPECT_EQ(parts.before, row.before);
        // An empty stop means the title has no full stop, which tells "Vantrel" from "Vantrel."
        // although `after` is empty for both.
        EXPECT_EQ(parts.stop, row.stop);
        EXPECT_EQ(parts.after, row.after);
    }
}

TEST(SplashLayout, TaglineShrinksInHalfPointsDownToSix) {
    const struct {
        double widestFit;  // the largest size at which the tagline fits
        double expected;
        int measurements;
    } kRows[] = {{20, 11, 1}, {11, 11, 1}, {10.7, 10.5, 2}, {6.5, 6.5, 10}, {6.4, 6, 10}, {0, 6, 10}};
    // Sizes run from 11 down to 6.5, ten in all. With 10.7 as the limit, 11 fails and 10.5 fits,
    // so two are measured; with 6.4 all ten fail and 6 is returned as the floor, fitting or not.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.widestFit);
        std::vector<double> tried;
        EXPECT_EQ(FitTaglinePointSize([&](double points) {
                      tried.push_back(points);
                      return points <= row.widestFit;
                  }),
                  row.expected);
        EXPECT_EQ(static_cast<int>(tried.size()), row.measurements);  // 6 is never measured
    }
}

TEST(SplashLayout, EllipsizesToTheLongestFittingPrefix) {
    const struct {
        std::u16string_view text;
        std::size_t maxUnits;  // what fits
        std::u16string_view expected;
    } kRows[] = {
        {u"", 0, u""},
        {u"short", 10, u"short"},
        {u"gestures", 5, u"gest\u2026"},
        {u"abc", 0, u"\u2026"},
        {u"ab\U0001F600c", 4, u"ab\u2026"},  // never half a surrogate pair
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        // The ellipsis is part of the measured candidate, so a limit of 5 leaves four letters of
        // "gestures". With a limit of 0 even the lone ellipsis is too long, yet it is still
        // returned. In the emoji row three units would fit before the ellipsis, but the third is
        // half of a pair, so the cut moves back to "ab".
        EXPECT_EQ(EllipsizeToHeight(row.text, [&](std::u16string_view candidate) { return candidate.size() <= row.maxUnits; }),
                  row.expected);
    }
}

TEST(SplashLayout, PalettesKeepTheirColours) {
    EXPECT_EQ(kLightSplashPalette.accent, (Rgb{44, 123, 229}));
    EXPECT_EQ(kDarkSplashPalette.title, (Rgb{242, 244, 247}));
    EXPECT_EQ(kDarkSplashPalette.version, (Rgb{91, 97, 107}));
}

}  // namespace
}  // namespace vn::app
