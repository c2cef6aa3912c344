/*
 * Turns hint requests from other threads into timed showing and fading of one box. The posting
 * methods overwrite a single slot under the mutex and wake the window's thread, where
 * ProcessRequest copies the slot and starts a fade, hides the box, or records the hint and calls
 * ShowOrSchedule. Timer ticks come back through OnTimer, either to try showing again or to advance
 * the fade. The current hint and the fade state belong to the window's thread and need no lock.
 */
#include "Presentation/Hint/HintWindow.h"

#include <algorithm>

#include "Presentation/Hint/HintPlacement.h"

namespace vn::app {
namespace {

std::uint32_t NotNegative(std::int32_t value) { return value < 0 ? 0u : static_cast<std::uint32_t>(value); }

}  // namespace

HintWindow::HintWindow(std::unique_ptr<IHintSurface> surface, Clock clock)
    : surface_(std::move(surface)), clock_(std::move(clock)) {}

// Called after the mutex is released, so the window's thread can take the slot at once.
void HintWindow::Post() {
    // A failed post leaves the request pending: the next one carries it.
    (void)surface_->Wake();
}

void HintWindow::ShowHint(std::int32_t strokeId, bool show, std::u16string_view groupText,
                          std::u16string_view actionText, std::u16string_view noteText, input::ScreenPoint anchor,
                          input::WindowHandle window, std::int32_t pointCount) {
    // Only showing depends on enabled_; the hiding methods leave it out, so a box shown before
    // hints were turned off can still be removed.
    if (!surface_->HasWindow() || !enabled_.load(std::memory_order_acquire)) return;
    {
        const std::lock_guard lock(mutex_);
        request_.strokeId = strokeId;
        request_.visible = true;
        request_.show = show;
        request_.group.assign(groupText);
        request_.action.assign(actionText);
        request_.note.assign(noteText);
        request_.anchor = anchor;
        request_.window = window;
        request_.pointCount = pointCount;
        // A new hint replaces a fade that is still waiting in the slot.
        request_.fade = false;
        request_.pending = true;
    }
    Post();
}

void HintWindow::HideHint(std::int32_t strokeId) {
    if (!surface_->HasWindow()) return;
    {
        const std::lock_guard lock(mutex_);
        request_.strokeId = strokeId;
        request_.visible = false;
        request_.fade = false;
        request_.pending = true;
    }
    Post();
}

void HintWindow::FadeOutHint(std::int32_t strokeId, std::int32_t delayMs, std::int32_t fadeMs) {
    if (!surface_->HasWindow()) return;
    {
        const std::lock_guard lock(mutex_);
        // A fade for a stroke whose hint was hidden or replaced is dropped, so it cannot remove
        // the box of a newer stroke.
        if (!request_.visible || request_.strokeId != strokeId) return;
        request_.fade = true;
        request_.delayMs = NotNegative(delayMs);
        request_.fadeMs = NotNegative(fadeMs);
        request_.pending = true;
    }
    Post();
}

void HintWindow::HideFadingHint() {
    if (!surface_->HasWindow()) return;
    {
        const std::lock_guard lock(mutex_);
        // The slot keeps its fade flag after ProcessRequest has copied it, so this also catches a
        // fade that is already running.
        if (!request_.fade) return;
        request_.visible = false;
        request_.fade = false;
        request_.pending = true;
    }
    Post();
}

void HintWindow::HideForCapture() {
    if (!surface_->HasWindow()) return;
    {
        const std::lock_guard lock(mutex_);
        if (!request_.visible && !request_.fade) return;
        request_.visible = false;
        request_.show = false;
        request_.fade = false;
        request_.pending = true;
    }
    Post();
}

void HintWindow::ApplySettings(const config::HintWindowSettings& settings) {
    settings_ = settings;
    enabled_.store(settings.enabled, std::memory_order_release);
    surface_->ApplySettings(settings);
}

void HintWindow::ProcessRequest() {
    HintRequest request;
    {
        const std::lock_guard lock(mutex_);
        // Several wakes may be queued for one slot; the first handles the latest content and the
        // rest return here.
        if (!request_.pending) return;
        request_.pending = false;
        // Copied, not moved: FadeOutHint later checks the slot's stroke and reuses the rest of its
        // content.
        request = request_;
    }
    // Any new request ends a running fade and hides the box, so a new hint does not start from a
    // half-faded one.
    if (fadeState_ != 0) {
        surface_->KillTimer(HintTimer::Fade);
        fadeState_ = 0;
        surface_->Hide();
    }
    if (!request.visible || !request.show) {
        surface_->KillTimer(HintTimer::ShowDelay);
        current_ = {};
        surface_->Hide();
        return;
    }
    if (request.fade) {
        surface_->KillTimer(HintTimer::ShowDelay);
        current_ = {};
        // If the box was never shown, because the stroke ended before the show delay, there is
        // nothing to fade.
        if (surface_->IsVisible()) {
            fadeState_ = 1;
            fadeMs_ = request.fadeMs;
            // The first tick marks the end of the delay, not a fade step; a delay of 0 becomes 1
            // ms.
            surface_->SetTimer(HintTimer::Fade, std::max<std::uint32_t>(request.delayMs, 1));
        }
        return;
    }
    // The same stroke with the same group and action keeps its start time, so requests that arrive
    // as the stroke grows do not restart the show delay. Only the note, anchor, window and point
    // count are refreshed.
    if (current_.present && current_.strokeId == request.strokeId && current_.createdGroup == request.group &&
        current_.createdAction == request.action) {
        current_.latest = std::move(request);
    } else {
        current_.present = true;
        current_.strokeId = request.strokeId;
        current_.createdGroup = request.group;
        current_.createdAction = request.action;
        current_.requested = clock_();
        current_.latest = std::move(request);
    }
    ShowOrSchedule();
}

void HintWindow::ShowOrSchedule() {
    if (!current_.present) {
        surface_->KillTimer(HintTimer::ShowDelay);
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - current_.requested).count();
    // A negative difference counts as no time passed, not as a huge unsigned value.
    const std::uint64_t elapsedMs = elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
    // No timer is needed while points are too few, because the next ShowHint brings a new count.
    if (static_cast<std::uint32_t>(current_.latest.pointCount) < settings_.min_points_before_show) {
        surface_->KillTimer(HintTimer::ShowDelay);
        return;
    }
    if (elapsedMs < settings_.show_delay_ms) {
        // Waits only for the rest of the delay: with 300 ms set and 120 ms passed, the timer gets
        // 180.
        surface_->SetTimer(HintTimer::ShowDelay,
                           std::max<std::uint32_t>(static_cast<std::uint32_t>(settings_.show_delay_ms - elapsedMs), 1));
        return;
    }
    surface_->KillTimer(HintTimer::ShowDelay);
    const HintRequest& hint = current_.latest;
    surface_->LayoutAndShow(hint.group, hint.action, hint.note, hint.anchor, hint.window);
}

void HintWindow::OnTimer(HintTimer timer) {
    switch (timer) {
        case HintTimer::ShowDelay:
            // Stopped first; ShowOrSchedule sets it again if the delay has not fully passed.
            surface_->KillTimer(HintTimer::ShowDelay);
            ShowOrSchedule();
            return;
        case HintTimer::Fade: FadeStep(); return;
    }
}

void HintWindow::FadeStep() {
    // A tick that was already queued when the fade was cancelled ends here.
    if (fadeState_ == 0) {
        surface_->KillTimer(HintTimer::Fade);
        return;
    }
    if (fadeState_ == 1) {
        fadeState_ = 2;
        // The fade is timed from this first tick, so a late tick does not cut it short.
        fadeStarted_ = clock_();
        surface_->SetTimer(HintTimer::Fade, 16);
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - fadeStarted_).count();
    std::uint8_t alpha = 0;
    // Alpha comes from the clock and not from counting ticks, so delayed or lost ticks do not
    // lengthen the fade. The timer is not set again between steps and runs until it is killed
    // below.
    if (FadeAlpha(AlphaFromOpacity(settings_.opacity), elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed), fadeMs_,
                  alpha)) {
        surface_->SetAlpha(alpha);
        return;
    }
    surface_->KillTimer(HintTimer::Fade);
    fadeState_ = 0;
    surface_->Hide();
}

}  // namespace vn::app
