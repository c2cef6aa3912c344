/*
 * Draws up to three text lines in a small rounded popup and passes its messages on to an owner
 * object. Create makes the window hidden; LayoutAndShow measures the texts, places the box on a
 * monitor and stores the lines, colours and sizes that Paint later reads when WM_PAINT arrives.
 * Requests from other threads come in through Wake, which only posts a message, so the owner's
 * work runs on the window's own thread. The atomic window handle gates the public calls: before
 * Create succeeds and after Destroy they find null and do nothing, apart from ApplySettings, which
 * needs no window.
 */
#include "Presentation/Hint/Win32/HintWindowSurface.h"

#include <algorithm>

#include "Base/Win32/WideText.h"
#include "Input/Win32/MonitorQueries.h"
#include "Presentation/Hint/HintPlacement.h"
#include "Presentation/Win32/OverlayDrawing.h"
#include "Presentation/Win32/UiReadingLayout.h"

namespace vn::app {
namespace {

UINT_PTR TimerId(HintTimer timer) { return static_cast<UINT_PTR>(timer); }

}  // namespace

HintWindowSurface::~HintWindowSurface() { Destroy(); }

bool HintWindowSurface::Create(HINSTANCE instance, HintWindow& owner) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HintWindowSurface::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kHintWindowClass;
    // A class left registered by an earlier Create is reused, so making the window a second time
    // does not fail here.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // The window starts hidden and one pixel in size; LayoutAndShow gives it its real bounds and
    // shows it.
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED |
                                        WS_EX_COMPOSITED | WS_EX_NOACTIVATE,
                                    kHintWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    // The owner and the user data are set before the handle is published. A thread that can see
    // the handle can already post to it, and the procedure must find both by then. Messages sent
    // during CreateWindowExW itself arrive with null user data.
    owner_ = &owner;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_.store(window, std::memory_order_release);
    return true;
}

void HintWindowSurface::Destroy() {
    // The handle is taken out before the window goes, so new calls see null while it is being
    // destroyed. A second call, such as the destructor's after an explicit Destroy, gets null and
    // does nothing. DestroyWindow works only on the thread that made the window.
    HWND window = window_.exchange(nullptr, std::memory_order_acq_rel);
    if (window) ::DestroyWindow(window);
}

bool HintWindowSurface::Wake() {
    HWND window = Window();
    // Posting returns without waiting for the window's thread. False means there is no window or
    // the message could not be queued, so no ProcessRequest will follow from this call.
    return window && ::PostMessageW(window, kHintRequestMessage, 0, 0);
}

void HintWindowSurface::SetTimer(HintTimer timer, std::uint32_t milliseconds) {
    // A delay of 0 is raised to 1. Setting a timer that is already running replaces it, which
    // restarts its wait.
    if (HWND window = Window()) ::SetTimer(window, TimerId(timer), std::max<std::uint32_t>(milliseconds, 1), nullptr);
}

void HintWindowSurface::KillTimer(HintTimer timer) {
    if (HWND window = Window()) ::KillTimer(window, TimerId(timer));
}

bool HintWindowSurface::IsVisible() const {
    HWND window = Window();
    return window && ::IsWindowVisible(window);
}

void HintWindowSurface::Hide() {
    if (HWND window = Window()) ::ShowWindow(window, SW_HIDE);
}

void HintWindowSurface::SetAlpha(std::uint8_t alpha) {
    if (HWND window = Window()) ::SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
}

void HintWindowSurface::ApplySettings(const config::HintWindowSettings& settings) {
    settings_ = settings;
    // Zero matches no real DPI, so RebuildFonts cannot take its early return and must make the
    // fonts from the new settings.
    fontDpi_ = 0;
    RebuildFonts(::GetDpiForSystem());
}

void HintWindowSurface::RebuildFonts(std::uint32_t dpi) {
    // Fonts are kept while the DPI stays the same and all three exist. One that failed to be made
    // leaves its slot empty, so the next call tries again.
    if (fontDpi_ == dpi && fonts_[0] && fonts_[1] && fonts_[2]) return;
    // This order has to match fonts_ and the font indexes 0, 1 and 2 used in LayoutAndShow.
    const config::HintLabelFont* labels[] = {&settings_.group_label, &settings_.action_label, &settings_.note_label};
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        fonts_[i] = MakeOverlayFont(labels[i]->font_family, labels[i]->font_size_pt, labels[i]->font_bold,
                                    labels[i]->font_italic, dpi);
    fontDpi_ = dpi;
}

void HintWindowSurface::LayoutAndShow(std::u16string_view group, std::u16string_view action, std::u16string_view note,
                                      input::ScreenPoint anchor, input::WindowHandle target) {
    HWND window = Window();
    if (!window) return;
    HMONITOR monitor = nullptr;
    // Following the cursor uses the monitor nearest the anchor. Otherwise the target window's
    // monitor is used if the settings ask for it and a target was given; failing that, the primary
    // monitor, which holds the point (0, 0).
    if (settings_.position == config::HintPosition::FollowCursor) {
        monitor = ::MonitorFromPoint(POINT{anchor.x, anchor.y}, MONITOR_DEFAULTTONEAREST);
    } else if (settings_.monitor == config::HintMonitor::GestureStartMonitor && target) {
        monitor = ::MonitorFromWindow(static_cast<HWND>(target), MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    const MonitorGeometry geometry = GetMonitorGeometry(monitor);
    const std::uint32_t dpi = geometry.dpi;
    // Fonts come before measuring, because the text sizes depend on them and each line keeps a
    // copy of the font handle.
    RebuildFonts(dpi);
    const std::int32_t margin = ScaleForDpi(10, dpi);
    const std::int32_t gap = ScaleForDpi(4, dpi);
    const std::int32_t textWidth = ScaleForDpi(280, dpi);
    const std::int32_t border = ScaleForDpi(1, dpi);
    const std::int32_t radius = ScaleForDpi(8, dpi);
    const UINT flags = UiReadsRightToLeft() ? DT_RTLREADING : 0;

    std::vector<HintLine> lines;
    const struct {
        std::u16string_view text;
        std::size_t font;
        std::uint32_t color;
    } sources[] = {{group, 0, settings_.group_label.text_color_argb},
                   {action, 1, settings_.action_label.text_color_argb},
                   {note, 2, settings_.note_label.text_color_argb}};
    std::int64_t contentWidth = 0;
    std::int64_t contentHeight = 0;
    {
        const base::WindowDc screen(nullptr);
        HDC dc = ::CreateCompatibleDC(screen.Get());
        for (const auto& source : sources) {
            if (source.text.empty()) continue;
            HintLine line{std::u16string(source.text), static_cast<HFONT>(fonts_[source.font].Get()), source.color, {}};
            // DrawTextW shrinks or grows this rectangle to fit the wrapped text. Without a device
            // context it stays at full text width and zero height.
            RECT measured{0, 0, textWidth, 0};
            if (dc) {
                const base::SelectedObject selected(dc, line.font);
                ::DrawTextW(dc, base::AsWide(line.text), static_cast<int>(line.text.size()), &measured,
                            DT_CALCRECT | DT_WORDBREAK | flags);
            }
            line.rect = measured;
            contentWidth = std::max<std::int64_t>(contentWidth, measured.right - measured.left);
            // The gap goes only between lines that have text. Heights of 20 and 16 with a gap of 4
            // give 40, and one line alone adds no gap.
            if (!lines.empty()) contentHeight += gap;
            contentHeight += measured.bottom - measured.top;
            lines.push_back(std::move(line));
        }
        if (dc) ::DeleteDC(dc);
    }
    // The sums are made in 64 bits and kept to at least 1, so the window has a valid size even if
    // every text is empty.
    const auto width = static_cast<std::int32_t>(std::max<std::int64_t>(contentWidth + 2 * margin, 1));
    const auto height = static_cast<std::int32_t>(std::max<std::int64_t>(contentHeight + 2 * margin, 1));
    std::int32_t top = margin;
    for (HintLine& line : lines) {
        const std::int32_t lineHeight = line.rect.bottom - line.rect.top;
        // Every line gets the full content width, so that DT_CENTER centres the shorter ones. With
        // margin 10, gap 4 and heights 20 and 16, the lines span 10 to 30 and 34 to 50, and the
        // margin below ends at the height of 60.
        line.rect = RECT{margin, top, margin + static_cast<std::int32_t>(contentWidth), top + lineHeight};
        top += lineHeight + gap;
    }
    const input::ScreenPoint corner = PlaceHint(anchor, width, height, settings_, geometry.work);

    // What Paint reads is replaced before the window is shown and invalidated, so the next paint
    // draws the new content. The window region set below belongs to the system once SetWindowRgn
    // succeeds, so it is not deleted here.
    lines_ = std::move(lines);
    backgroundArgb_ = settings_.background_color_argb;
    borderWidth_ = border;
    textFlags_ = flags;
    ::SetWindowPos(window, HWND_TOPMOST, corner.x, corner.y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::SetWindowRgn(window, ::CreateRoundRectRgn(0, 0, width, height, radius, radius), TRUE);
    ::SetLayeredWindowAttributes(window, 0, AlphaFromOpacity(settings_.opacity), LWA_ALPHA);
    ::InvalidateRect(window, nullptr, FALSE);
}

void HintWindowSurface::Paint() {
    HWND window = Window();
    const base::PaintScope paint(window);
    HDC dc = paint.Dc();
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    // The whole client area is filled on each paint, because WM_ERASEBKGND reports the background
    // as done without drawing it.
    const base::UniqueGdiObject background(::CreateSolidBrush(ToColorRef(backgroundArgb_)));
    ::FillRect(dc, &client, static_cast<HBRUSH>(background.Get()));
    DrawHintBorder(window, dc, backgroundArgb_, borderWidth_);
    ::SetBkMode(dc, TRANSPARENT);
    for (HintLine& line : lines_) {
        const base::SelectedObject selected(dc, line.font);
        ::SetTextColor(dc, ToColorRef(line.colorArgb));
        ::DrawTextW(dc, base::AsWide(line.text), static_cast<int>(line.text.size()), &line.rect,
                    DT_WORDBREAK | DT_CENTER | textFlags_);
    }
}

LRESULT CALLBACK HintWindowSurface::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // Null until Create has stored the object, hence the checks in the cases below.
    auto* self = reinterpret_cast<HintWindowSurface*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kHintRequestMessage:
            if (self && self->owner_) self->owner_->ProcessRequest();
            return 0;
        case WM_TIMER:
            // Other timer ids fall through to the default handling, so the cast below sees only
            // the two known values.
            if (wParam != TimerId(HintTimer::ShowDelay) && wParam != TimerId(HintTimer::Fade)) break;
            if (self && self->owner_) self->owner_->OnTimer(static_cast<HintTimer>(wParam));
            return 0;
        case WM_PAINT:
            if (!self) break;
            self->Paint();
            return 0;
        case WM_ERASEBKGND: return 1;
        default: break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vn::app
