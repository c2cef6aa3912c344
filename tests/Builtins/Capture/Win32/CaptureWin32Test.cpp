// Screen captures on Wine: exact pixels of a window of known colour (black off screen), files that
// read back the same, the old file kept when a save fails, and the clipboard copy.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Support/CapturedLines.h"
#include "Support/Win32/BitmapPixels.h"
#include "Support/Win32/ColouredWindow.h"

namespace vn::scripting {
namespace {

using namespace testing;

constexpr COLORREF kColour = RGB(0x00, 0x66, 0xFF);
constexpr std::uint32_t kRgb = 0x0066FF;

std::wstring TempPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vantrel-capture-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::vector<std::uint32_t> FilePixels(const std::wstring& path) {
    HBITMAP bitmap = LoadImageFileAsBitmap(U16(path));
    std::vector<std::uint32_t> pixels = vn::testing::BitmapPixels(bitmap);
    DeleteGdiObject(bitmap);
    return pixels;
}

std::string FileBytes(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(CaptureWin32, RegionsAreCopiedExactlyToFilesAndTheClipboard) {
    const vn::testing::ColouredWindow window({100, 100, 300, 250}, kColour);
    // 4 x 2 pixels across the window's top-left corner: two rows of two outside and two inside.
    const std::vector<std::uint32_t> inside(4 * 2, kRgb);
    for (const wchar_t* name : {L"shot.png", L"shot.bmp"}) {
        const std::wstring path = TempPath(name);
        EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(path)), I(120), I(130), I(4), I(2)}).value, B(true));
        EXPECT_EQ(FilePixels(path), inside);
        ::DeleteFileW(path.c_str());
    }
    const std::wstring jpeg = TempPath(L"shot.jpg");
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(jpeg)), I(110), I(110), I(16), I(16)}).value, B(true));
    EXPECT_EQ(FileBytes(jpeg).substr(0, 2), "\xFF\xD8");
    ::DeleteFileW(jpeg.c_str());

    // Off the screen the picture is black.
    const std::wstring edge = TempPath(L"edge.png");
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(edge)), I(-2), I(-1), I(3), I(2)}).value, B(true));
    const std::vector<std::uint32_t> edgePixels = FilePixels(edge);
    ASSERT_EQ(edgePixels.size(), 6u);
    EXPECT_EQ(edgePixels[0], 0u);
    EXPECT_EQ(edgePixels[1], 0u);
    ::DeleteFileW(edge.c_str());

    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(150), I(150), I(3), I(2)}).value, B(true));
    EXPECT_EQ(vn::testing::ClipboardBitmapPixels(), std::vector<std::uint32_t>(6, kRgb));
}

TEST(CaptureWin32, AFailedSaveKeepsTheOldFileAndSaysSo) {
    vn::testing::CapturedLines lines;
    const std::wstring path = TempPath(L"kept.png");
    {
        std::ofstream(std::filesystem::path(path), std::ios::binary) << "old picture";
    }
    // Held open by a reader that shares neither writing nor deleting, the file cannot be replaced. (Wine
    // replaces a read-only file by a rename, so that is no test here.)
    const HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(path)), I(0), I(0), I(8), I(8)}).value, B(false));
    ::CloseHandle(reader);
    EXPECT_EQ(FileBytes(path), "old picture");
    ASSERT_EQ(lines.System().size(), 1u);
    EXPECT_EQ(lines.System()[0], u"CaptureSaveRegion: could not save image file: " + U16(path));
    ::DeleteFileW(path.c_str());
    // Into a folder that cannot be made: nothing is left behind either.
    const std::u16string nowhere = u"Q:\\no\\such\\drive\\x.bmp";
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(nowhere), I(0), I(0), I(8), I(8)}).value, B(false));
}

TEST(CaptureWin32, MutatedImageFilesLoadOrFailQuietly) {
    // A small PNG and BMP of known pixels, then 1,000 mutations of each: bytes changed, the file cut or
    // lengthened. Each one loads as a picture within the size limit or gives nothing; none crashes.
    const vn::testing::ColouredWindow window({100, 100, 300, 250}, kColour);
    std::vector<std::string> originals;
    for (const wchar_t* name : {L"seed.png", L"seed.bmp"}) {
        const std::wstring path = TempPath(name);
        ASSERT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(path)), I(110), I(110), I(12), I(9)}).value, B(true));
        originals.push_back(FileBytes(path));
        ::DeleteFileW(path.c_str());
    }
    const std::wstring path = TempPath(L"mutated.img");
    std::uint32_t state = 0x2545F491;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = originals[round % 2];
        // The first two rounds take the files as they are.
        switch (round < 2 ? 4u : next() % 4) {
            case 0: bytes.resize(next() % bytes.size()); break;
            case 1: bytes.append(next() % 64, static_cast<char>(next())); break;
            case 2:
            case 3:
                for (std::uint32_t changes = 1 + next() % 8; changes > 0; --changes)
                    bytes[next() % bytes.size()] = static_cast<char>(next());
                break;
            default: break;
        }
        {
            std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc) << bytes;
        }
        HBITMAP bitmap = LoadImageFileAsBitmap(U16(path));
        if (round < 2) {
            EXPECT_NE(bitmap, nullptr) << "the unchanged file " << round;
        }
        if (bitmap != nullptr) {
            ++loaded;
            BITMAP description{};
            ASSERT_EQ(::GetObjectW(bitmap, sizeof description, &description), static_cast<int>(sizeof description));
            EXPECT_GT(description.bmWidth, 0);
            EXPECT_GT(description.bmHeight, 0);
            EXPECT_LE(std::uint64_t(description.bmWidth) * std::uint64_t(description.bmHeight), kMaxImagePixels);
            DeleteGdiObject(bitmap);
        }
    }
    ::DeleteFileW(path.c_str());
    std::printf("[ figure ] %d of 2000 mutated image files loaded\n", loaded);
}

TEST(CaptureWin32, SavingTheWholeScreen) {
    // Figures for the record, not a limit: a 1280 x 800 capture written in each format.
    for (const wchar_t* name : {L"full.png", L"full.jpg", L"full.bmp"}) {
        const std::wstring path = TempPath(name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(U16(path)), I(0), I(0), I(1280), I(800)}).value, B(true));
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("[ figure ] CaptureSaveRegion 1280x800 %ls: %lld ms\n", name, static_cast<long long>(spent.count()));
        ::DeleteFileW(path.c_str());
    }
}

}  // namespace
}  // namespace vn::scripting
