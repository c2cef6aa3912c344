// The console's toolbar buttons on a real toolbar: each as wide as its label plus the padding, the
// drop-down arrow and the icon with its gap; the toolbar's buttons as tall as label or icon plus the
// padding less a quarter of it. The pictures: the toolbar's image list, made from this module's copy of
// the program's icon resources, is replaced with the other theme's pictures.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Console/ConsoleCommand.h"
#include "Console/Win32/ConsoleToolbar.h"
#include "Support/Win32/BitmapPixels.h"

namespace vn::app {
namespace {

SIZE TextSize(HWND toolbar, const std::wstring& text) {
    SIZE size{};
    const HDC dc = ::GetDC(toolbar);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(toolbar, WM_GETFONT, 0, 0)));
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(toolbar, dc);
    return size;
}

TEST(ConsoleToolbar, ButtonsTakeTheirLabelPaddingArrowAndIcon) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ASSERT_TRUE(::InitCommonControlsEx(&controls));
    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 200, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    const HFONT font = ::CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, 0,
                                     CLEARTYPE_QUALITY, 0, L"Tahoma");
    for (const bool withIcons : {false, true}) {
        SCOPED_TRACE(withIcons ? "icons" : "text only");
        const HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE,
                                               0, 0, 780, 40, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(toolbar, nullptr);
        ::SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        ::SendMessageW(toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ::SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        HIMAGELIST images = nullptr;
        if (withIcons) {
            images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
            ASSERT_NE(images, nullptr);
            ::SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        }
        const std::vector<std::pair<unsigned, std::wstring>> labels{{11, L"Copy"}, {12, L"Hide Output"}, {13, L"On Message"}};
        const BYTE styles[] = {BTNS_BUTTON, BTNS_CHECK, BTNS_WHOLEDROPDOWN};
        std::vector<TBBUTTON> buttons;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            TBBUTTON button{};
            // With icons the middle button has none.
            button.iBitmap = withIcons && i != 1 ? 0 : I_IMAGENONE;
            button.idCommand = static_cast<int>(labels[i].first);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = styles[i];
            button.iString = reinterpret_cast<INT_PTR>(labels[i].second.c_str());
            buttons.push_back(button);
        }
        ::SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        ::SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        SizeToolbarButtons(toolbar, labels);
        ::SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);

        int lastHeight = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const SIZE text = TextSize(toolbar, labels[i].second);
            ASSERT_GT(text.cx, 0);
            int expected = kToolbarButtonPad + text.cx;
            if (i == 2) expected += kToolbarArrowWidth;
            if (withIcons && i != 1) expected += 16 + kToolbarIconGap;
            RECT item{};
            ASSERT_TRUE(::SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(item.right - item.left, expected) << i;
            lastHeight = text.cy;
        }
        // The toolbar's button size is the last button's: its width and its height plus the padding.
        const LRESULT size = ::SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0);
        EXPECT_EQ(HIWORD(size), std::max(lastHeight, withIcons ? 16 : 0) + kToolbarButtonPad - kToolbarButtonPad / 4);
        const DWORD padding = static_cast<DWORD>(::SendMessageW(toolbar, TB_GETPADDING, 0, 0));
        EXPECT_EQ(LOWORD(padding), 0);
        // Wine's toolbar keeps at most the system's edge height of the padding asked for.
        EXPECT_TRUE(HIWORD(padding) == kToolbarButtonPad / 3 || HIWORD(padding) == ::GetSystemMetrics(SM_CYEDGE))
            << HIWORD(padding);
        ::DestroyWindow(toolbar);
        if (images) ImageList_Destroy(images);
    }
    ::DeleteObject(font);
    ::DestroyWindow(parent);
}

// A toolbar without such a button, or no toolbar at all, is left alone.
TEST(ConsoleToolbar, UnknownButtonsAndNoToolbarAreSkipped) {
    SizeToolbarButtons(nullptr, {{1, L"x"}});
    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    const HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | TBSTYLE_LIST | CCS_NORESIZE, 0, 0, 300,
                                           40, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(toolbar, nullptr);
    const LRESULT before = ::SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0);
    SizeToolbarButtons(toolbar, {{99, L"missing"}});
    EXPECT_EQ(::SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0), before);
    ::DestroyWindow(parent);
}

constexpr std::uint32_t kBackdrop = 0x808080;

// An image drawn transparently over a grey square of its size; 0xRRGGBB, top row first.
std::vector<std::uint32_t> ImagePixels(HIMAGELIST images, int index) {
    int width = 0;
    int height = 0;
    if (!ImageList_GetIconSize(images, &width, &height)) return {};
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    const HBRUSH grey = ::CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    ::FillRect(dc, &all, grey);
    ::DeleteObject(grey);
    ImageList_Draw(images, index, dc, 0, 0, ILD_TRANSPARENT);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    std::vector<std::uint32_t> pixels = testing::BitmapPixels(bitmap);
    ::DeleteObject(bitmap);
    return pixels;
}

std::pair<int, int> IconSize(HIMAGELIST images) {
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(images, &width, &height);
    return {width, height};
}

bool Has(const std::vector<std::uint32_t>& pixels, std::uint32_t rgb) {
    return std::find(pixels.begin(), pixels.end(), rgb) != pixels.end();
}

TEST(ConsoleToolbar, ThemeChangesReplaceTheToolbarsPictures) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ASSERT_TRUE(::InitCommonControlsEx(&controls));
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr, module, nullptr);
    ASSERT_NE(parent, nullptr);
    const HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | TBSTYLE_LIST | CCS_NORESIZE, 0, 0, 300, 40,
                                           parent, nullptr, module, nullptr);
    ASSERT_NE(toolbar, nullptr);

    // What the system's application icon looks like in such a list: the stand-in for a missing picture.
    const HIMAGELIST stand = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
    ASSERT_NE(stand, nullptr);
    ImageList_AddIcon(stand, ::LoadIconW(nullptr, IDI_APPLICATION));
    const std::vector<std::uint32_t> applicationIcon = ImagePixels(stand, 0);
    ImageList_Destroy(stand);

    // The pictures' own inks: the accent of Copy's front sheet by theme, Execute's green in both.
    const struct {
        bool dark;
        std::uint32_t accent;
        std::uint32_t otherAccent;
    } kThemes[] = {{false, 0x215EED, 0x5B8CFF}, {true, 0x5B8CFF, 0x215EED}, {false, 0x215EED, 0x5B8CFF}};
    HIMAGELIST previous = nullptr;
    for (const auto& theme : kThemes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        const std::vector<int> ids{*ToolbarIconId(ConsoleCommand::Copy, theme.dark),
                                   *ToolbarIconId(ConsoleCommand::Execute, theme.dark), 9999};
        ReplaceToolbarImages(toolbar, module, 16, ids);
        const auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
        ASSERT_NE(images, nullptr);
        EXPECT_NE(images, previous);
        previous = images;
        EXPECT_EQ(ImageList_GetImageCount(images), 3);
        EXPECT_EQ(IconSize(images), (std::pair{16, 16}));
        const std::vector<std::uint32_t> copy = ImagePixels(images, 0);
        EXPECT_TRUE(Has(copy, theme.accent));
        EXPECT_FALSE(Has(copy, theme.otherAccent));
        EXPECT_TRUE(Has(copy, kBackdrop));  // drawn transparently: the corners stay
        EXPECT_TRUE(Has(ImagePixels(images, 1), 0x2E9E4F));
        EXPECT_EQ(ImagePixels(images, 2), applicationIcon);
    }
    // No pictures: the toolbar has no list left.
    ReplaceToolbarImages(toolbar, module, 16, {});
    EXPECT_EQ(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0), 0);

    // At 144 DPI the pictures are 24 pixels: the icons carry that size.
    const HIMAGELIST large = MakeToolbarImageList(module, 24, {*ToolbarIconId(ConsoleCommand::StopAll, true)});
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(IconSize(large), (std::pair{24, 24}));
    const std::vector<std::uint32_t> stop = ImagePixels(large, 0);
    EXPECT_TRUE(Has(stop, 0xD64541));
    const auto red = std::count(stop.begin(), stop.end(), 0xD64541u);  // the square covers about 46 %
    EXPECT_GT(red, 200);
    EXPECT_LT(red, 330);
    ImageList_Destroy(large);
    ::DestroyWindow(parent);
}

}  // namespace
}  // namespace vn::app
