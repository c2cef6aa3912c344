/*
 * The thread started by the constructor alternates between reading the cursor's window through the
 * source and sleeping on wake_. A complete reading replaces the shared snapshot under mutex_, and
 * Current copies it out under the same lock. The destructor sets stop_, wakes the thread and joins
 * it.
 */
#include "Input/WindowUnderCursorTracker.h"

namespace vn::input {

WindowUnderCursorTracker::WindowUnderCursorTracker(ISource& source, const IDeadlineClock& clock)
    : source_(source), clock_(clock), thread_([this] { Run(); }) {}

WindowUnderCursorTracker::~WindowUnderCursorTracker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::optional<WindowUnderCursorTracker::Snapshot> WindowUnderCursorTracker::Current() const {
    const std::lock_guard lock(mutex_);
    return snapshot_;
}

void WindowUnderCursorTracker::Read() {
    // The queries run without the lock: a window query may wait for the program that owns the window.
    const std::optional<ScreenPoint> cursor = source_.CursorPosition();
    if (!cursor) return;
    const WindowHandle window = source_.WindowAt(*cursor);
    if (!window) return;
    const WindowHandle root = source_.RootOf(window);
    if (!root) return;
    const std::optional<ScreenRect> rect = source_.VisibleRect(root);
    if (!rect) return;
    const ScreenRect monitor = source_.MonitorRectOf(root);
    const std::lock_guard lock(mutex_);
    // Window and rectangles are replaced together, so Current never mixes two readings.
    snapshot_ = Snapshot{window, *rect, monitor};
}

void WindowUnderCursorTracker::Run() {
    for (;;) {
        Read();
        std::unique_lock lock(mutex_);
        // The deadline is fixed before the wait, so a spurious wake-up sleeps out the remainder
        // instead of starting a new period.
        const InputTime next = clock_.Now() + kPeriod;
        while (!stop_ && clock_.Now() < next) clock_.WaitUntil(wake_, lock, next);
        if (stop_) return;
    }
}

}  // namespace vn::input
