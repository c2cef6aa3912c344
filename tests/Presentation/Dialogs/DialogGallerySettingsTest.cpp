/*
 * Pins how the dialog gallery's settings are read and its results named. An option is looked up on
 * the command line by a name derived from a VN_ variable, and its text is parsed as a mode, a
 * list, a theme or a font size. Further checks cover the filter on dialog names, the picture's
 * file name and the tab-separated table line. All of it works on plain values, so the cases need
 * no window and share no state.
 */
#include "Presentation/Dialogs/DialogGallerySettings.h"

#include <gtest/gtest.h>

namespace vn::app::dialogs {
namespace {

using List = std::vector<std::u16string>;

TEST(DialogGallerySettings, ModesOptionsAndTheCommandLine) {
    EXPECT_EQ(ParseGalleryMode(u"CAPTURE"), GalleryMode::Capture);
    EXPECT_EQ(ParseGalleryMode(u"show"), GalleryMode::Show);
    EXPECT_EQ(ParseGalleryMode(u"shows"), GalleryMode::None);
    EXPECT_EQ(ParseGalleryMode(u""), GalleryMode::None);
    // VN_ is dropped, the rest becomes lower case with hyphens, and the closing = is part of the
    // text; it keeps --dialog-gallery= from matching --dialog-gallery-out=.
    EXPECT_EQ(GalleryOptionText(u"VN_DIALOG_GALLERY_FONT_PT"), u"--dialog-gallery-font-pt=");
    const List arguments{u"--other=1", u"--Dialog-Gallery=CAPTURE", u"--dialog-gallery-out=C:\\out", u"--dialog-gallery=show"};
    // The option's name is matched in any case, its value is returned as written, and the first of
    // two matches wins.
    EXPECT_EQ(FindGalleryOption(arguments, u"VN_DIALOG_GALLERY"), std::optional<std::u16string>(u"CAPTURE"));
    EXPECT_EQ(FindGalleryOption(arguments, u"VN_DIALOG_GALLERY_OUT"), std::optional<std::u16string>(u"C:\\out"));
    EXPECT_EQ(FindGalleryOption(arguments, u"VN_DIALOG_GALLERY_FILTER"), std::nullopt);
}

TEST(DialogGallerySettings, ListsAndFontSizes) {
    EXPECT_EQ(SplitGalleryList(u" dark, ,, light "), (List{u"dark", u"light"}));
    EXPECT_EQ(SplitGalleryList(u""), List{});
    EXPECT_EQ(SplitGalleryList(u",,"), List{});
    // Sizes from 6 to 72 are accepted, both ends included, with an optional plus sign and unit. A
    // number too long for an int gives no size instead of wrapping.
    const struct {
        std::u16string_view text;
        std::optional<int> points;
    } kSizes[] = {{u"5", std::nullopt}, {u"6", 6},    {u"72", 72},          {u"73", std::nullopt},
                  {u" +12pt", 12},      {u"-12", std::nullopt}, {u"x", std::nullopt}, {u"99999999999999999999", std::nullopt}};
    for (const auto& row : kSizes) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(ParseGalleryFontSize(row.text), row.points);
    }
    EXPECT_TRUE(GalleryThemeIsDark(u"DARK"));
    EXPECT_FALSE(GalleryThemeIsDark(u"light"));
    EXPECT_FALSE(GalleryThemeIsDark(u"darker"));
}

TEST(DialogGallerySettings, FilterNamesAndTableLines) {
    const List filter{u"script"};
    EXPECT_TRUE(GalleryFilterAccepts(filter, u"script-input"));
    EXPECT_TRUE(GalleryFilterAccepts(filter, u"script-list-picker"));
    EXPECT_TRUE(GalleryFilterAccepts(filter, u"script-input-choices"));
    EXPECT_FALSE(GalleryFilterAccepts(filter, u"prompt-message"));
    // Case counts here, unlike in the mode and the theme. An empty filter accepts every name.
    EXPECT_FALSE(GalleryFilterAccepts({u"Script"}, u"script-input"));
    EXPECT_TRUE(GalleryFilterAccepts({}, u"anything"));
    EXPECT_EQ(GalleryFileName(u"script-input", u"short", u"dark", u"en-US"), u"script-input-short-dark-en-US.png");
    EXPECT_EQ(GalleryTableLine(u"script-input", u"short", u"dark", u"en-US", u"script-input-short-dark-en-US.png"),
              "script-input\tshort\tdark\ten-US\tscript-input-short-dark-en-US.png\n");
    EXPECT_EQ(kGalleryTableHeader, "dialog\tstate\ttheme\tculture\tfile\n");
}

}  // namespace
}  // namespace vn::app::dialogs
