// Painting of the main window: the splash picture with its three texts, or the overlay's colour key.
#include "App/Win32/MainWindow.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

// Converts to the COLORREF byte order, which has red in the lowest byte: red 1, green 2, blue 3
// gives 0x00030201.
COLORREF ToColorRef(Rgb color) { return RGB(color.red, color.green, color.blue); }

// The caller owns the font and must keep it alive while it is selected into a device context.
base::UniqueGdiObject MakeFont(const wchar_t* face, double points, int weight, int dpi) {
    return base::UniqueGdiObject(::CreateFontW(FontHeightForPoints(points, dpi), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                         DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                         DEFAULT_PITCH, face));
}

SIZE MeasureLine(HDC dc, std::u16string_view text) {
    // Starts at zero, so a failed measurement yields an empty size and not garbage.
    SIZE size{};
    ::GetTextExtentPoint32W(dc, base::AsWide(text).data(), static_cast<int>(text.size()), &size);
    return size;
}

RECT ToRect(SplashRect rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

constexpr wchar_t kTitleFace[] = L"Segoe UI";
constexpr wchar_t kMonospaceFace[] = L"Consolas";
constexpr int kTitleWeight = 600;
constexpr int kTextWeight = 400;

}  // namespace

// Paints the background first and the texts over it. Overlay mode fills the client area with the
// colour key and stops there; otherwise the picture, or the plain window colour when there is
// none, lies under title, tagline and footer. Device context settings changed on the way are put
// back.
LRESULT MainWindow::Paint() {
    HWND window = window_;
    base::PaintScope paint(window);
    HDC dc = paint.Dc();
    RECT client{};
    ::GetClientRect(window, &client);

    if (mode_ == Mode::Overlay) {
        base::UniqueGdiObject brush(::CreateSolidBrush(kOverlayColorKey));
        ::FillRect(dc, &client, static_cast<HBRUSH>(brush.Get()));
        return 0;
    }

    if (splashPicture_) {
        BITMAP info{};
        ::GetObjectW(splashPicture_.Get(), sizeof info, &info);
        // The inner block ends the bitmap's selection before DeleteDC runs, so the picture is free
        // to be selected again at the next paint.
        HDC memory = ::CreateCompatibleDC(dc);
        {
            base::SelectedObject selected(memory, splashPicture_.Get());
            // HALFTONE averages source pixels for a smoother scaled picture, and the brush origin
            // has to be set after choosing it. The stretch fills the whole client area, so the
            // picture is distorted if the proportions differ.
            const int oldMode = ::SetStretchBltMode(dc, HALFTONE);
            ::SetBrushOrgEx(dc, 0, 0, nullptr);
            ::StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, info.bmWidth,
                         info.bmHeight, SRCCOPY);
            ::SetStretchBltMode(dc, oldMode);
        }
        ::DeleteDC(memory);
    } else {
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    }

    const int dpi = static_cast<int>(::GetDpiForWindow(window));
    // Transparent mode keeps the text from painting boxes of background colour over the picture.
    const int oldBackground = ::SetBkMode(dc, TRANSPARENT);
    DrawSplashTitle(dc, dpi);
    DrawSplashTagline(dc, dpi);
    DrawSplashFooter(dc, dpi);
    ::SetBkMode(dc, oldBackground);
    return 0;
}

// Draws the title as consecutive runs on one baseline, with the middle one in the accent colour.
void MainWindow::DrawSplashTitle(HDC dc, int dpi) const {
    if (title_.empty()) return;
    base::UniqueGdiObject font = MakeFont(kTitleFace, kTitlePoints, kTitleWeight, dpi);
    base::SelectedObject selected(dc, font.Get());
    const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const COLORREF oldColor = ::GetTextColor(dc);
    int x = ScaleForDpi(kTitleX, dpi);
    const int baseline = ScaleForDpi(kTitleBaseline, dpi);
    const TitleParts parts = SplitTitleAtFirstStop(title_);
    const struct {
        std::u16string_view text;
        Rgb color;
    } pieces[] = {{parts.before, Palette().title}, {parts.stop, Palette().accent}, {parts.after, Palette().title}};
    for (const auto& piece : pieces) {
        // An empty run is skipped, so a title without a stop or without text after it needs no
        // special case.
        if (piece.text.empty()) continue;
        ::SetTextColor(dc, ToColorRef(piece.color));
        ::TextOutW(dc, x, baseline, base::AsWide(piece.text).data(), static_cast<int>(piece.text.size()));
        // The width is measured in the font still selected, so the next run starts where this one
        // ends: a run of 120 pixels drawn at 40 puts the next at 160.
        x += MeasureLine(dc, piece.text).cx;
    }
    ::SetTextColor(dc, oldColor);
    ::SetTextAlign(dc, oldAlign);
}

// Looks for a font size at which the tagline fits on one line, then draws it on its baseline. If
// it is still too wide at the chosen size, the text is wrapped in the rectangle and shortened
// until its height fits.
void MainWindow::DrawSplashTagline(HDC dc, int dpi) const {
    if (tagline_.empty()) return;
    RECT area = ToRect(ScaleForDpi(kTaglineRect, dpi));
    const int width = area.right - area.left;
    const double points = FitTaglinePointSize([&](double size) {
        // The font is declared before its selection, so on return the selection is undone first
        // and the trial font is deleted after that. The same order matters wherever the two appear
        // together.
        base::UniqueGdiObject trial = MakeFont(kMonospaceFace, size, kTextWeight, dpi);
        base::SelectedObject selected(dc, trial.Get());
        return MeasureLine(dc, tagline_).cx <= width;
    });
    base::UniqueGdiObject font = MakeFont(kMonospaceFace, points, kTextWeight, dpi);
    base::SelectedObject selected(dc, font.Get());
    const COLORREF oldColor = ::SetTextColor(dc, ToColorRef(Palette().tagline));
    // Measured again because the search can end with a size that is still too wide.
    if (MeasureLine(dc, tagline_).cx <= width) {
        const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        ::TextOutW(dc, ScaleForDpi(kTaglineRect.left, dpi), ScaleForDpi(kTaglineBaseline, dpi),
                   base::AsWide(tagline_), static_cast<int>(tagline_.size()));
        ::SetTextAlign(dc, oldAlign);
    } else {
        const int height = area.bottom - area.top;
        // Each candidate is laid out without being drawn: DT_CALCRECT with DT_WORDBREAK keeps the
        // width and extends the bottom to the height needed. In an area 60 high with lines of 18,
        // three lines (54) fit and four (72) do not.
        const std::u16string fitted = EllipsizeToHeight(tagline_, [&](std::u16string_view candidate) {
            RECT measured{0, 0, width, 0};
            ::DrawTextW(dc, base::AsWide(candidate).data(), static_cast<int>(candidate.size()), &measured,
                        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            return measured.bottom - measured.top <= height;
        });
        ::DrawTextW(dc, base::AsWide(fitted), static_cast<int>(fitted.size()), &area, DT_WORDBREAK | DT_NOPREFIX);
    }
    ::SetTextColor(dc, oldColor);
}

void MainWindow::DrawSplashFooter(HDC dc, int dpi) const {
    // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX shows an ampersand as it is,
    // and DT_END_ELLIPSIS shortens text that is too wide.
    constexpr UINT kFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    // Saved once, before either text changes the colour, and restored once at the end, whichever
    // of the two is drawn.
    const COLORREF oldColor = ::GetTextColor(dc);
    if (!status_.empty()) {
        base::UniqueGdiObject font = MakeFont(kMonospaceFace, kStatusPoints, kTextWeight, dpi);
        base::SelectedObject selected(dc, font.Get());
        ::SetTextColor(dc, ToColorRef(Palette().status));
        RECT area = ToRect(ScaleForDpi(kStatusRect, dpi));
        ::DrawTextW(dc, base::AsWide(status_), static_cast<int>(status_.size()), &area, kFlags);
    }
    // Independent of the status text: it has its own rectangle and is aligned to that rectangle's
    // right edge.
    if (!version_.empty()) {
        base::UniqueGdiObject font = MakeFont(kMonospaceFace, kVersionPoints, kTextWeight, dpi);
        base::SelectedObject selected(dc, font.Get());
        ::SetTextColor(dc, ToColorRef(Palette().version));
        RECT area = ToRect(ScaleForDpi(kVersionRect, dpi));
        ::DrawTextW(dc, base::AsWide(version_), static_cast<int>(version_.size()), &area, kFlags | DT_RIGHT);
    }
    ::SetTextColor(dc, oldColor);
}

}  // namespace vn::app
