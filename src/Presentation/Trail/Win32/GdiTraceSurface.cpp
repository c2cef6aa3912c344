/*
 * Gives the trail renderer a device context on the overlay window and the pens to draw with. Begin
 * must succeed first: without a context, CreatePens, Select and DrawLine do nothing. Release
 * undoes Begin and may be repeated, so both Begin and the destructor call it.
 */
#include "Presentation/Trail/Win32/GdiTraceSurface.h"

namespace vn::app {
namespace {

constexpr COLORREF kColorKey = RGB(255, 0, 255);

}  // namespace

GdiTraceSurface::GdiTraceSurface(ITrailWindow& window) : window_(window) {}

GdiTraceSurface::~GdiTraceSurface() { Release(); }

bool GdiTraceSurface::Begin() {
    Release();
    HWND window = window_.Window();
    if (!window || !::IsWindow(window)) return false;
    window_.RaiseForTrail();
    // Painted before the show request, so the previous stroke's lines are covered before the
    // window is asked to appear.
    window_.FillColorKey();
    ::ShowWindowAsync(window, SW_SHOWNOACTIVATE);
    dc_ = ::GetDC(window);
    if (!dc_) return false;
    dcWindow_ = window;
    return true;
}

void GdiTraceSurface::CreatePens(std::uint32_t rgb, std::int32_t widthPx) {
    if (!dc_) return;
    // COLORREF keeps red in the low byte: 0x3366CC becomes 0x00CC6633.
    const COLORREF color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    trailPen_.Reset(::CreatePen(PS_SOLID, widthPx, color));
    erasePen_.Reset(::CreatePen(PS_SOLID, widthPx, kColorKey));
}

void GdiTraceSurface::Select(Pen pen) {
    if (!dc_) return;
    HGDIOBJ wanted = pen == Pen::Trail ? trailPen_.Get() : erasePen_.Get();
    if (!wanted) return;
    HGDIOBJ previous = ::SelectObject(dc_, wanted);
    // Only the first selection returns the context's own pen; later ones return one of these two,
    // which must not replace it.
    if (!originalPen_) originalPen_ = previous;
}

input::ScreenPoint GdiTraceSurface::ToClient(input::ScreenPoint screen) {
    POINT point{screen.x, screen.y};
    if (dcWindow_) ::ScreenToClient(dcWindow_, &point);
    return {point.x, point.y};
}

void GdiTraceSurface::DrawLine(input::ScreenPoint from, input::ScreenPoint to) {
    if (!dc_) return;
    ::MoveToEx(dc_, from.x, from.y, nullptr);
    ::LineTo(dc_, to.x, to.y);
}

void GdiTraceSurface::Release() {
    if (dc_) {
        // A pen selected into a context cannot be deleted: put the original back first.
        if (originalPen_) ::SelectObject(dc_, originalPen_);
        ::ReleaseDC(dcWindow_, dc_);
    }
    originalPen_ = nullptr;
    dc_ = nullptr;
    dcWindow_ = nullptr;
    trailPen_.Reset();
    erasePen_.Reset();
}

void GdiTraceSurface::Hide() {
    HWND window = window_.Window();
    if (!window || !::IsWindow(window)) return;
    ::ShowWindowAsync(window, SW_HIDE);
    window_.RestoreZOrder();
}

}  // namespace vn::app
