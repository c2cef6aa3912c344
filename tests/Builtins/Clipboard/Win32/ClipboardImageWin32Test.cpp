// The image builtins on Wine with GDI+: a transparent PNG placed as a bitmap comes out white, the
// clipboard's bitmap written in the format its extension names, and the failure lines.
#include <windows.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../../String/BuiltinCallSupport.h"
#include "../ClipboardTestSupport.h"
#include "PngFile.h"
#include "Support/Win32/BitmapPixels.h"

namespace vn::scripting::testing {
namespace {

std::wstring TempPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash, so the name can follow directly. The process
    // id keeps test processes running at the same time off each other's files.
    return std::wstring(folder) + L"vantrel-clip-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

// Copies unit by unit, which is correct only because wchar_t is a 16-bit UTF-16 unit on Windows.
std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::vector<std::uint32_t> ClipboardPixels() { return vn::testing::ClipboardBitmapPixels(); }

std::string FirstBytes(const std::wstring& path, std::size_t count) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    // Cut to what was really read, so a missing or short file gives a shorter string and fails the
    // comparison instead of matching on padding.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

TEST(ClipboardImageWin32Test, ATransparentPngIsPlacedOverWhiteAndSavedInTheNamedFormat) {
    const std::wstring png = TempPath(L"in.png");
    ASSERT_TRUE(WriteTransparentPng(png));
    // Asserted because the saves below need this bitmap on the clipboard.
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardLoadImage, {T(U16(png))}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardHasFormat, {I(1)}).value, B(true));
    EXPECT_EQ(ClipboardPixels(), (std::vector<std::uint32_t>{0xFFFFFF, 0x0000FF}));

    const struct {
        const wchar_t* name;
        // The opening bytes that identify JPEG, PNG and BMP files. They show that the content was
        // really encoded in the named format, and the mixed-case names that the extension's case
        // does not matter.
        std::string magic;
    } kRows[] = {{L"out.JPG", "\xFF\xD8"}, {L"out.png", "\x89PNG"}, {L"out.Bmp", "BM"}, {L"out.jpeg", "\xFF\xD8"}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::filesystem::path(row.name).string());
        const std::wstring path = TempPath(row.name);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardSaveImage, {T(U16(path))}).value, B(true));
        EXPECT_EQ(FirstBytes(path, row.magic.size()), row.magic);
        ::DeleteFileW(path.c_str());
    }
    ::DeleteFileW(png.c_str());
}

TEST(ClipboardImageWin32Test, FailuresAnswerFalseWithTheirLineAndWriteNothing) {
    SystemLineRecorder lines;
    // An unsupported extension is a script error, not a false result, and adds no line to the two
    // counted at the end.
    EXPECT_EQ(CallBuiltin(Bi_ClipboardLoadImage, {T(u"picture.gif")}).error,
              ErrorText(base::StringId::ImageFileNameExtensionInvalid));
    // This text serves both failures: it must survive the failed load, and it leaves the clipboard
    // without an image for the save.
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"only text")}).value, B(true));
    const std::wstring missing = TempPath(L"missing.png");
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardLoadImage, {T(U16(missing))}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"only text"));
    const std::wstring out = TempPath(L"none.png");
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSaveImage, {T(U16(out))}).value, B(false));
    // The attributes can't be read because the failed save must not leave even an empty file
    // behind.
    EXPECT_EQ(::GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
    const auto printed = lines.Lines();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "ClipboardLoadImage: could not load image file: " + base::Utf16ToUtf8(U16(missing)));
    EXPECT_EQ(printed[1], "ClipboardSaveImage: the clipboard does not contain an image");
}

}  // namespace
}  // namespace vn::scripting::testing
