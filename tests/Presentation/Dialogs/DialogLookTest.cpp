/*
 * Checks how a dialog picks its font face and derives its colours, without opening a window. The
 * font tests run from one face and locale to whole sets of rows, where one unsuitable text rules
 * the embedded font out. The palette tests take colour mixing as the base: button colours are
 * compared with mixes of palette entries, so a fault in MixColor shows up in both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Dialogs/DialogPalette.h"

namespace vn::app::dialogs {
namespace {

// Just the face "Segoe UI", in either letter case, is swapped for a face of the language; Tahoma
// stays even for Japanese. Chinese is split by script or region: zh-TW, zh-Hant-HK and zh_MO (with
// an underscore) give the JhengHei face, zh-CN and zh-Hans-CN the YaHei one. Arabic keeps the face
// but still turns Manrope off.
TEST(DialogFontChoice, TheDefaultFaceFollowsTheLanguage) {
    const struct {
        std::u16string_view face, locale, expected;
        bool manrope;
    } kRows[] = {
        {u"Segoe UI", u"en-US", u"Segoe UI", true},
        {u"segoe ui", u"de-DE", u"segoe ui", true},
        {u"Segoe UI", u"ja-JP", u"Yu Gothic UI", false},
        {u"Segoe UI", u"ko-KR", u"Malgun Gothic", false},
        {u"Segoe UI", u"zh-CN", u"Microsoft YaHei UI", false},
        {u"Segoe UI", u"zh-Hans-CN", u"Microsoft YaHei UI", false},
        {u"Segoe UI", u"zh-TW", u"Microsoft JhengHei UI", false},
        {u"Segoe UI", u"zh-Hant-HK", u"Microsoft JhengHei UI", false},
        {u"Segoe UI", u"zh_MO", u"Microsoft JhengHei UI", false},
        {u"Segoe UI", u"ar-SA", u"Segoe UI", false},
        {u"Tahoma", u"ja-JP", u"Tahoma", false},
        {u"Tahoma", u"en-US", u"Tahoma", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.locale.begin(), row.locale.end()));
        EXPECT_EQ(ResolveUiFontFace(row.face, row.locale), row.expected);
        EXPECT_EQ(ShouldUseManropeFont(row.face, row.locale), row.manrope);
    }
}

TEST(DialogFontChoice, TextsOutsideTheEmbeddedRangesTurnManropeOff) {
    const std::vector<DialogRow> rows{MakeChoiceRow(1, u"Élan — “quoted” €", u"Привет Ελλάδα"),
                                      MakeButtonRow(6, {{1, u"OK", true, true}})};
    EXPECT_TRUE(TextsFitManrope(u"v.n - ǅ ɏ", rows));
    EXPECT_FALSE(TextsFitManrope(u"v.n - \u0250", rows));  // one past Latin Extended-B
    // The negative cases change one field in a copy of rows that fit, so the false result comes
    // from that button label or detail alone.
    auto withCjk = rows;
    withCjk[1].buttons[0].text = u"確認";
    EXPECT_FALSE(TextsFitManrope(u"Title", withCjk));
    auto withArabic = rows;
    withArabic[0].detail = u"مرحبا";
    EXPECT_FALSE(TextsFitManrope(u"Title", withArabic));
    // A single text (the console's toolbar labels), at each edge of the ranges.
    for (const auto& [text, fits] : std::vector<std::pair<std::u16string, bool>>{
             {u"Stop All", true}, {u"\u024F\u0300\u04FF\u2000\u206F\u20A0\u20CF", true}, {u"\u0250", false},
             {u"\u0500", false}, {u"\u20D0", false}, {u"\u2070", false}, {u"", true}})
        EXPECT_EQ(TextFitsManrope(text), fits) << text.size();
}

// The percentage is the share of the second colour, worked out per channel. In the last row red is
// 33 * 0.86 + 28 * 0.14 = 32.3, so 0x20.
TEST(DialogPalette, MixColorClampsAndRounds) {
    const ColorRef black = HexColor(0x000000);
    const ColorRef white = HexColor(0xFFFFFF);
    const struct {
        ColorRef a, b;
        int percent;
        ColorRef expected;
    } kRows[] = {
        {black, white, 150, white},
        {black, white, -5, black},
        {black, white, 50, HexColor(0x808080)},          // 127.5 rounds up
        {HexColor(0x010203), HexColor(0x020406), 50, HexColor(0x020305)},
        {HexColor(0x215EED), HexColor(0x1C1A17), 14, HexColor(0x2054CF)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.percent);
        EXPECT_EQ(MixColor(row.a, row.b, row.percent), row.expected);
    }
}

TEST(DialogPalette, ADisabledPrimaryButtonFadesIntoTheBackground) {
    const DialogPalette& light = LightPalette();
    const ButtonColors colors = ButtonColorsOf(light, ButtonKind::Primary, {false, true, true});
    // The text fades towards the already faded fill, not the background. In red, the fill is (33 +
    // 244) / 2 = 138.5, so 139, and the text (255 + 139) / 2 = 197.
    const ColorRef fill = MixColor(HexColor(0x215EED), HexColor(0xF4F2EF), 50);
    EXPECT_EQ(colors.fill, fill);
    EXPECT_EQ(colors.text, MixColor(HexColor(0xFFFFFF), fill, 50));
    EXPECT_EQ(colors.border, fill);
    // With both of the first two flags set the stronger 14 percent mix wins over the 7 percent one
    // below.
    const ButtonColors pressed = ButtonColorsOf(light, ButtonKind::Secondary, {true, true, false});
    EXPECT_EQ(pressed.fill, MixColor(light.field, light.text, 14));
    EXPECT_EQ(pressed.border, light.border);
    const ButtonColors hovered = ButtonColorsOf(DarkPalette(), ButtonKind::Choice, {false, true, false});
    EXPECT_EQ(hovered.fill, MixColor(DarkPalette().field, DarkPalette().text, 7));
}

TEST(DialogPalette, CalloutsTakeTheirColoursAndGlyphsFromTheIcon) {
    const DialogPalette& p = LightPalette();
    EXPECT_EQ(CalloutColorsOf(p, DialogIcon::Warning).text, HexColor(0x78350F));
    EXPECT_EQ(CalloutColorsOf(p, DialogIcon::Error).text, p.text);
    // A value outside the enumeration must still give usable colours.
    EXPECT_EQ(CalloutColorsOf(p, static_cast<DialogIcon>(77)).strip, p.secondaryText);
    EXPECT_EQ(CalloutColorsOf(p, DialogIcon::Neutral).background, HexColor(0xFAF8F5));
    EXPECT_EQ(DefaultGlyphOf(DialogIcon::Warning), 0xE7BA);
    EXPECT_EQ(DefaultGlyphOf(DialogIcon::Error), 0xEA39);
    EXPECT_EQ(DefaultGlyphOf(DialogIcon::Success), 0xE73E);
    EXPECT_EQ(DefaultGlyphOf(DialogIcon::Information), 0xE946);
    EXPECT_EQ(DarkPalette().accent, HexColor(0x5B8CFF));
}

}  // namespace
}  // namespace vn::app::dialogs
