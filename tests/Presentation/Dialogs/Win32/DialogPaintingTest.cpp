// Direction-safe text in a mirrored device context, drawn for real and compared pixel by pixel.
#include "Presentation/Dialogs/Win32/DialogPainting.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Base/Win32/WideText.h"

namespace vn::app::dialogs {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;

// The pixels of a text drawn by draw into a mirrored 200 × 120 memory surface.
template <typename Draw>
std::vector<COLORREF> Render(Draw draw) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetLayout(dc, LAYOUT_RTL);
    RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    draw(dc, all);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

TEST(DialogPainting, WrappedLatinTextKeepsItsPunctuationInAMirroredDialog) {
    const std::u16string text = u"You are holding Control. Safe Mode starts without hooks, without hotkeys.";
    constexpr UINT kFormat = DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK;
    const auto directional = Render([&](HDC dc, RECT rect) { DrawTextDirectional(dc, text, rect, kFormat, false); });
    const auto leftToRight = Render([&](HDC dc, RECT rect) {
        ::DrawTextW(dc, base::AsWide(text), static_cast<int>(text.size()), &rect, kFormat);
    });
    const auto rightToLeft = Render([&](HDC dc, RECT rect) {
        ::DrawTextW(dc, base::AsWide(text), static_cast<int>(text.size()), &rect, kFormat | DT_RTLREADING);
    });
    EXPECT_EQ(directional, leftToRight);
    EXPECT_NE(directional, rightToLeft);  // a right-to-left paragraph moves the full stops
}

TEST(DialogPainting, ASingleLinePathIsEmbeddedLeftToRight) {
    const std::u16string path = u"C:\\Data\\report.txt";
    constexpr UINT kFormat = DT_SINGLELINE | DT_NOPREFIX;
    const auto directional = Render([&](HDC dc, RECT rect) { DrawTextDirectional(dc, path, rect, kFormat, true); });
    const std::u16string embedded = EmbedLeftToRight(path);
    const auto expected = Render([&](HDC dc, RECT rect) {
        ::DrawTextW(dc, base::AsWide(embedded), static_cast<int>(embedded.size()), &rect, kFormat | DT_RTLREADING);
    });
    EXPECT_EQ(directional, expected);
    EXPECT_EQ(embedded, u"\u202A" + path + u"\u202C");
}

// The ink of a rendering as (column, row) pairs, moved so that its leftmost ink stands in column 0.
std::vector<std::pair<int, int>> InkFromItsLeftEdge(const std::vector<COLORREF>& pixels) {
    std::vector<std::pair<int, int>> ink;
    int left = kWidth;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels[static_cast<std::size_t>(y * kWidth + x)] != RGB(0xFF, 0xFF, 0xFF)) {
                ink.emplace_back(x, y);
                left = std::min(left, x);
            }
    for (auto& point : ink) point.first -= left;
    return ink;
}

// The Arabic texts embed an inserted path left to right with U+202A ... U+202C, so a path with Arabic
// folder names keeps its order in a right-to-left sentence. The marks leave no ink of their own; in a
// right-to-left paragraph Wine leaves a few pixels of room for them, so the path is compared by its shape.
TEST(DialogPainting, TheEmbeddingMarksAroundAPathDrawNothing) {
    const std::u16string path = u"C:\\Data\\report.txt";
    const std::u16string marked = u"\u202A" + path + u"\u202C";
    for (const UINT format : {UINT{DT_SINGLELINE | DT_NOPREFIX}, UINT{DT_SINGLELINE | DT_NOPREFIX | DT_RTLREADING}}) {
        const auto plain = Render([&](HDC dc, RECT rect) {
            ::DrawTextW(dc, base::AsWide(path), static_cast<int>(path.size()), &rect, format);
        });
        const auto withMarks = Render([&](HDC dc, RECT rect) {
            ::DrawTextW(dc, base::AsWide(marked), static_cast<int>(marked.size()), &rect, format);
        });
        const auto ink = InkFromItsLeftEdge(plain);
        EXPECT_FALSE(ink.empty());
        EXPECT_EQ(InkFromItsLeftEdge(withMarks), ink) << format;
    }
}

}  // namespace
}  // namespace vn::app::dialogs
