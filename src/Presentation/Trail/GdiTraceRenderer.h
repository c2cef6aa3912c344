#pragma once
// The built-in trail: draws a stroke segment by segment onto the overlay window, and keeps at most the
// longest visible trail on screen by painting the oldest segments over in the overlay's transparent key
// colour. Nothing is repainted as a whole while a stroke runs: one line per segment, plus the erased ones.
//
// Thread: the input event worker calls every operation, one stroke at a time. The surface draws through
// the window's device context from that thread; window placement goes to the owning thread without
// waiting for it.
#include <cstdint>
#include <deque>
#include <memory>

#include "Input/Presenters/GesturePresenters.h"

namespace vn::app {

// Where the trail is drawn: the overlay window, its device context and the two pens.
class ITraceSurface {
public:
    enum class Pen : std::uint8_t { Trail, Erase };
    virtual ~ITraceSurface() = default;
    // Puts the window on top over the virtual screen when needed, wipes it to the key colour and shows it
    // without activating it; then takes its device context. False when there is no window or no context.
    virtual bool Begin() = 0;
    // Solid pens of that width: the trail pen in the 0xRRGGBB colour, the erase pen in the key colour.
    virtual void CreatePens(std::uint32_t rgb, std::int32_t widthPx) = 0;
    virtual void Select(Pen pen) = 0;
    virtual input::ScreenPoint ToClient(input::ScreenPoint screen) = 0;
    virtual void DrawLine(input::ScreenPoint from, input::ScreenPoint to) = 0;
    // Deletes the pens and releases the device context.
    virtual void Release() = 0;
    // Hides the window and puts back its configured z-order.
    virtual void Hide() = 0;
};

class GdiTraceRenderer final : public IGestureRenderer {
public:
    // A longest visible trail below 1 means no limit.
    GdiTraceRenderer(std::unique_ptr<ITraceSurface> surface, std::int32_t maxVisibleLengthPx);
    // Releases the context and pens and clears BuiltInTrailActive; the window's visibility stays.
    ~GdiTraceRenderer() override;

    void BeginTrail(std::int32_t strokeId, std::uint8_t button, input::ScreenPoint start, std::uint32_t colorArgb,
                    std::int32_t widthPx, std::int32_t styleId) override;
    void AddSegment(input::ScreenPoint from, input::ScreenPoint to) override;
    void ClearTrail() override;
    void EndTrail(bool matched) override;

    // For tests: the drawn length of the segments still visible.
    double DrawnLength() const { return drawnLength_; }
    std::size_t VisibleSegments() const { return segments_.size(); }

private:
    struct Segment {
        input::ScreenPoint from;  // client coordinates
        input::ScreenPoint to;
        double length = 0;
    };
    void ReleaseStroke();

    std::unique_ptr<ITraceSurface> surface_;
    const std::int32_t maxVisibleLengthPx_;
    bool drawing_ = false;
    std::deque<Segment> segments_;
    double drawnLength_ = 0;
};

}  // namespace vn::app
