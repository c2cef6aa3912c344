// Direction-safe text in a mirrored device context, drawn for real and compared pixel by pixel.
#include "Presentation/Dialogs/Win32/DialogPainting.h"

#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vn::app::dialogs
