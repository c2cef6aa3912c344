/*
 * Draws a stroke line by line and erases its oldest lines once their total length passes the
 * limit. BeginTrail takes the surface's context and pens, AddSegment draws and queues lines, and
 * EndTrail gives the context back and hides the window. The queue and drawnLength_ change
 * together, so the sum follows the lines still queued. While drawing_ is false, AddSegment and
 * ClearTrail do nothing.
 */
#include "Presentation/Trail/GdiTraceRenderer.h"

#include <cmath>

namespace vn::app {

GdiTraceRenderer::GdiTraceRenderer(std::unique_ptr<ITraceSurface> surface, std::int32_t maxVisibleLengthPx)
    : surface_(std::move(surface)), maxVisibleLengthPx_(maxVisibleLengthPx < 1 ? 0 : maxVisibleLengthPx) {}

GdiTraceRenderer::~GdiTraceRenderer() {
    if (drawing_ && surface_) surface_->Release();
    segments_.clear();
    BuiltInTrailActive().store(false, std::memory_order_release);
}

void GdiTraceRenderer::ReleaseStroke() {
    if (drawing_ && surface_) surface_->Release();
    drawing_ = false;
    segments_.clear();
    drawnLength_ = 0;
}

void GdiTraceRenderer::BeginTrail(std::int32_t, std::uint8_t, input::ScreenPoint, std::uint32_t colorArgb,
                                  std::int32_t widthPx, std::int32_t) {
    // Cleans up a stroke that never reached EndTrail. If Begin then fails, drawing_ stays false
    // and the new stroke's segments are ignored.
    ReleaseStroke();
    if (!surface_ || !surface_->Begin()) return;
    drawing_ = true;
    // The alpha byte is not used: the trail is drawn at full strength in its red, green and blue.
    surface_->CreatePens(colorArgb & 0xFFFFFFu, widthPx <= 0 ? 1 : widthPx);
    surface_->Select(ITraceSurface::Pen::Trail);
    BuiltInTrailActive().store(true, std::memory_order_release);
}

void GdiTraceRenderer::AddSegment(input::ScreenPoint from, input::ScreenPoint to) {
    if (!drawing_) return;
    const input::ScreenPoint a = surface_->ToClient(from);
    const input::ScreenPoint b = surface_->ToClient(to);
    surface_->DrawLine(a, b);
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Client coordinates are queued so that erasing repeats the very line that was drawn.
    segments_.push_back({a, b, length});
    drawnLength_ += length;
    if (maxVisibleLengthPx_ == 0) return;
    if (!(drawnLength_ > maxVisibleLengthPx_) || segments_.size() <= 1) return;
    // With a limit of 100 and lengths 60, 30 and 40, the sum of 130 erases the 60 and stops at 70.
    surface_->Select(ITraceSurface::Pen::Erase);
    // The newest segment always stays, even when it alone is longer than the limit.
    while (drawnLength_ > maxVisibleLengthPx_ && segments_.size() > 1) {
        // A copy, because its length is still needed after pop_front.
        const Segment oldest = segments_.front();
        surface_->DrawLine(oldest.from, oldest.to);
        segments_.pop_front();
        drawnLength_ -= oldest.length;
    }
    surface_->Select(ITraceSurface::Pen::Trail);
}

void GdiTraceRenderer::ClearTrail() {
    if (!drawing_) return;
    surface_->Select(ITraceSurface::Pen::Erase);
    for (const Segment& segment : segments_) surface_->DrawLine(segment.from, segment.to);
    segments_.clear();
    drawnLength_ = 0;
}

void GdiTraceRenderer::EndTrail(bool) {
    ReleaseStroke();
    if (surface_) surface_->Hide();
    BuiltInTrailActive().store(false, std::memory_order_release);
}

}  // namespace vn::app
