#pragma once
// What a stroke shows while it is drawn: its trail and the hint naming the action it would run. The
// producer (the gesture capture) never knows who draws: the built-in presenters, a plugin that has taken
// the role over, or nobody (the Null presenters). It asks a presenter source for both at the start of
// every stroke and keeps what it got until the stroke ends.
//
// Thread: the input event worker calls every operation, one stroke at a time. Presenters are shared:
// a stroke that started before the source was reset keeps drawing through what it got.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"
#include "Settings/Enumerations.h"

namespace vn::app {

class IGestureRenderer {
public:
    virtual ~IGestureRenderer() = default;
    // A new stroke's trail starts at `start` (screen coordinates). The colour is 0xAARRGGBB; the width
    // is in pixels; the style id names a plugin trail style, 0 for none.
    virtual void BeginTrail(std::int32_t strokeId, std::uint8_t button, input::ScreenPoint start, std::uint32_t colorArgb,
                            std::int32_t widthPx, std::int32_t styleId) = 0;
    // One straight segment between two screen points.
    virtual void AddSegment(input::ScreenPoint from, input::ScreenPoint to) = 0;
    // Erases everything drawn for the current stroke.
    virtual void ClearTrail() = 0;
    // The stroke is over; matched when it ended in a gesture that found an action.
    virtual void EndTrail(bool matched) = 0;
};

class IHintPresenter {
public:
    virtual ~IHintPresenter() = default;
    // Shows or refreshes a stroke's hint; show false hides it as HideHint does. The anchor is the cursor
    // in screen coordinates, the window the one under the stroke's start.
    virtual void ShowHint(std::int32_t strokeId, bool show, std::u16string_view groupText, std::u16string_view actionText,
                          std::u16string_view noteText, input::ScreenPoint anchor, input::WindowHandle window,
                          std::int32_t pointCount) = 0;
    virtual void HideHint(std::int32_t strokeId) = 0;
    // Lets the shown hint stay for `delayMs`, then fades it out over `fadeMs`; ignored when that stroke's
    // hint is not the one shown.
    virtual void FadeOutHint(std::int32_t strokeId, std::int32_t delayMs, std::int32_t fadeMs) = 0;
};

class NullGestureRenderer final : public IGestureRenderer {
public:
    void BeginTrail(std::int32_t, std::uint8_t, input::ScreenPoint, std::uint32_t, std::int32_t, std::int32_t) override {}
    void AddSegment(input::ScreenPoint, input::ScreenPoint) override {}
    void ClearTrail() override {}
    void EndTrail(bool) override {}
};

class NullHintPresenter final : public IHintPresenter {
public:
    void ShowHint(std::int32_t, bool, std::u16string_view, std::u16string_view, std::u16string_view, input::ScreenPoint,
                  input::WindowHandle, std::int32_t) override {}
    void HideHint(std::int32_t) override {}
    void FadeOutHint(std::int32_t, std::int32_t, std::int32_t) override {}
};

// Where the gesture capture gets its presenters. Every getter returns a presenter, never empty.
class IGesturePresenterSource {
public:
    virtual ~IGesturePresenterSource() = default;
    // The trail mode is the mode of the stroke's button (classic, none or a plugin style).
    virtual std::shared_ptr<IGestureRenderer> GetGestureRenderer(config::TrailMode trailMode) = 0;
    virtual std::shared_ptr<IHintPresenter> GetHintPresenter() = 0;
};

class NullGesturePresenterSource final : public IGesturePresenterSource {
public:
    std::shared_ptr<IGestureRenderer> GetGestureRenderer(config::TrailMode) override {
        return std::make_shared<NullGestureRenderer>();
    }
    std::shared_ptr<IHintPresenter> GetHintPresenter() override { return std::make_shared<NullHintPresenter>(); }
};

}  // namespace vn::app

namespace vn::app {

// Set while the built-in trail is on screen: a screen capture waits for it to clear, so the trail is not
// in the picture. Written on the input event worker, read from any thread.
std::atomic<bool>& BuiltInTrailActive();

}  // namespace vn::app
