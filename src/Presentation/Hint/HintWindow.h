#pragma once
// The built-in hint presenter: while a stroke is drawn, a small box naming the group, the action the
// stroke would run and its note. Requests come from the input event worker and wait in one slot (a burst
// is handled as its last request); the window's thread is woken to handle them, waits for enough points
// and the show delay, shows the box through its surface, and fades it out after the stroke.
//
// Thread: ShowHint, HideHint, FadeOutHint, HideFadingHint, HideForCapture and WindowVisible on any thread
// (they touch only the slot, under the mutex, and the surface's thread-safe HasWindow, Wake and
// IsVisible); everything else on the window's thread (main), from its window procedure.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Input/Presenters/GesturePresenters.h"
#include "Settings/PresentationSettings.h"

namespace vn::app {

enum class HintTimer : std::uint8_t { ShowDelay = 1, Fade = 2 };

// The window behind the hint: its timers, visibility, layout and alpha.
class IHintSurface {
public:
    virtual ~IHintSurface() = default;
    // Any thread.
    virtual bool HasWindow() const = 0;
    // Any thread: asks the window's thread to call ProcessRequest; false when the post failed.
    virtual bool Wake() = 0;
    // Any thread.
    virtual bool IsVisible() const = 0;
    // The rest on the window's thread.
    virtual void SetTimer(HintTimer timer, std::uint32_t milliseconds) = 0;
    virtual void KillTimer(HintTimer timer) = 0;
    virtual void Hide() = 0;
    virtual void SetAlpha(std::uint8_t alpha) = 0;
    // Copies the look for the next layout and makes the fonts at the system DPI.
    virtual void ApplySettings(const config::HintWindowSettings& settings) = 0;
    // Measures the lines, places the box, shows it topmost without activating it, alpha at full opacity.
    virtual void LayoutAndShow(std::u16string_view group, std::u16string_view action, std::u16string_view note,
                               input::ScreenPoint anchor, input::WindowHandle window) = 0;
};

// The pending request (guarded by the mutex).
struct HintRequest {
    std::int32_t strokeId = 0;
    bool visible = false;
    bool show = false;
    std::u16string group;
    std::u16string action;
    std::u16string note;
    input::ScreenPoint anchor;
    input::WindowHandle window = nullptr;
    std::int32_t pointCount = 0;
    bool fade = false;
    std::uint32_t delayMs = 0;
    std::uint32_t fadeMs = 0;
    bool pending = false;
};

class HintWindow final : public IHintPresenter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    HintWindow(std::unique_ptr<IHintSurface> surface, Clock clock);

    void ShowHint(std::int32_t strokeId, bool show, std::u16string_view groupText, std::u16string_view actionText,
                  std::u16string_view noteText, input::ScreenPoint anchor, input::WindowHandle window,
                  std::int32_t pointCount) override;
    void HideHint(std::int32_t strokeId) override;
    // Negative delays and fade times count as 0.
    void FadeOutHint(std::int32_t strokeId, std::int32_t delayMs, std::int32_t fadeMs) override;
    // Hides a hint that is waiting to fade or fading (a screen capture must not show it).
    void HideFadingHint();
    // Before a screen capture: hides whatever hint is shown or fading. The next hint of a stroke still
    // being drawn shows it again.
    void HideForCapture();
    // Any thread: the window is there and visible.
    bool WindowVisible() const { return surface_->HasWindow() && surface_->IsVisible(); }

    // Window thread.
    void ApplySettings(const config::HintWindowSettings& settings);
    void ProcessRequest();
    void ShowOrSchedule();
    void OnTimer(HintTimer timer);

    IHintSurface& Surface() { return *surface_; }
    // For tests: 0 none, 1 waiting for the delay, 2 fading.
    int FadeState() const { return fadeState_; }

private:
    struct CurrentHint {
        bool present = false;
        std::int32_t strokeId = 0;
        std::u16string createdGroup;
        std::u16string createdAction;
        std::chrono::steady_clock::time_point requested;
        HintRequest latest;
    };
    void Post();
    void FadeStep();

    std::unique_ptr<IHintSurface> surface_;
    Clock clock_;
    // Read by the posting threads: the copied settings live on the window's thread.
    std::atomic<bool> enabled_{true};

    std::mutex mutex_;
    HintRequest request_;

    // Window thread only.
    config::HintWindowSettings settings_;
    CurrentHint current_;
    int fadeState_ = 0;
    std::uint32_t fadeMs_ = 0;
    std::chrono::steady_clock::time_point fadeStarted_;
};

}  // namespace vn::app
