// The file-name rule and the failure lines of the image builtins. Natively there is no image codec, so
// the handlers meet only their failure paths here; Wine runs them for real.
#include <gtest/gtest.h>

#include "../String/BuiltinCallSupport.h"
#include "Builtins/Capture/ImageFiles.h"
#include "ClipboardTestSupport.h"

namespace vn::scripting::testing {
namespace {

// Checks how a file name selects the image format, what a failed image operation logs, and how the
// load and save builtins tell the two kinds of failure apart. A name with an unsupported extension
// is an error, raised before the clipboard is opened and without a log line; a failed load or save
// answers false and logs one line. SystemLineRecorder collects lines only while it exists, so it
// is created before the calls it watches.
TEST(ImageFilesTest, TheExtensionNamesTheFormatInAnyLetterCase) {
    const struct {
        std::u16string_view name;
        std::optional<ImageFileFormat> format;
    } kRows[] = {
        {u"shot.PNG", ImageFileFormat::Png},
        {u"C:\\pictures\\a.b.JpEg", ImageFileFormat::Jpeg},
        {u"a.jpg", ImageFileFormat::Jpeg},
        {u"folder.png\\picture.bmp", ImageFileFormat::Bmp},
        {u"picture.png:stream", ImageFileFormat::Png},
        {u"C:shot.png", ImageFileFormat::Png},
        {u"picture.gif", std::nullopt},
        {u"picture.png.txt", std::nullopt},
        {u"folder.png\\picture", std::nullopt},
        {u".", std::nullopt},
        {u"..", std::nullopt},
        {u"noextension", std::nullopt},
        {u"", std::nullopt},
        {u"shot.tiff", std::nullopt},
    };
    // Only the last dot of the last path part counts, so "folder.png\picture" has no extension. A
    // stream suffix is dropped before the extension is read, yet the colon of "C:shot.png" must
    // not be taken for one.
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        BuiltinResult result;
        ImageFileFormat format{};
        const bool accepted = ImageFormatFromFileName(row.name, format, result);
        EXPECT_EQ(accepted, row.format.has_value());
        if (row.format) EXPECT_EQ(format, *row.format);
        else EXPECT_EQ(result.error, ErrorText(base::StringId::ImageFileNameExtensionInvalid));
    }
}

TEST(ImageFilesTest, TheFailureLineNamesTheBuiltinAndThePathAndIsCut) {
    SystemLineRecorder lines;
    // The path holds "%s" to show that it is printed as it is and never used as a format string.
    LogImageFailure(base::StringId::ImageLoadFailed, u"ClipboardLoadImage", u"C:\\x%s.png");
    // The path is passed here too, but this message has no place for it.
    LogImageFailure(base::StringId::ClipboardNoImage, u"ClipboardSaveImage", u"C:\\y.png");
    LogImageFailure(base::StringId::ImageSaveFailed, u"ClipboardSaveImage", std::u16string(5000, u'p'));
    const auto printed = lines.Lines();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], "ClipboardLoadImage: could not load image file: C:\\x%s.png");
    EXPECT_EQ(printed[1], "ClipboardSaveImage: the clipboard does not contain an image");
    // The text before the path is 47 characters long, so 2000 of the 5000 letters fit before the
    // cut at 2047.
    EXPECT_EQ(printed[2].size(), 2047u);
    EXPECT_EQ(printed[2].substr(0, 48), "ClipboardSaveImage: could not save image file: p");
}

TEST_F(ClipboardTest, AnImageNameOfAnotherFormatFailsBeforeAnythingIsTouched) {
    SystemLineRecorder lines;
    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"kept")}});
    // Both handlers must apply the name rule first: the error comes back with no open attempted.
    for (const BuiltinHandler handler : {&Bi_ClipboardLoadImage, &Bi_ClipboardSaveImage}) {
        for (const char16_t* name : {u"picture.gif", u"picture.tiff"}) {
            EXPECT_EQ(CallBuiltin(handler, {T(name)}).error, ErrorText(base::StringId::ImageFileNameExtensionInvalid));
        }
    }
    EXPECT_TRUE(lines.Lines().empty());
    EXPECT_EQ(clipboard.OpenCalls(), 0);
}

TEST_F(ClipboardTest, ImageFailuresAnswerFalseWithOneSystemLine) {
    SystemLineRecorder lines;
    // The extension is a supported one, so the call passes the name rule and fails on the file
    // itself.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardLoadImage, {T(u"missing.png")}).value, B(false));
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"ClipboardLoadImage: could not load image file: missing.png"}));
#ifndef _WIN32
    // Windows reads the system's clipboard for a bitmap; its tests stage that for real.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSaveImage, {T(u"out.png")}).value, B(false));
    // The recorder still holds the line of the failed load, so the newest one is compared.
    EXPECT_EQ(lines.Lines().back(), "ClipboardSaveImage: the clipboard does not contain an image");
#endif
}

}  // namespace
}  // namespace vn::scripting::testing
