#pragma once
// The window under the cursor, its root window's visible rectangle and monitor, kept fresh for the mouse hook's
// wheel-zone test of zones anchored to a window: the hook must not ask for a window's rectangle itself
// (a query of another program's window can wait for that program). A thread of its own reads the cursor,
// the window under it, that window's root and the root's visible rectangle, publishes the window with the
// rectangle as one snapshot, and waits 50 ms or until stopped. When there is no window or the rectangle
// cannot be read, the previous snapshot stays.
//
// Thread: Current on any thread; construction and destruction on one thread (the main thread).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Input/DeadlineClock.h"
#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"

namespace vn::input {

class WindowUnderCursorTracker {
public:
    static constexpr std::chrono::milliseconds kPeriod{50};

    // What the thread reads; each may fail (nothing, or a null window).
    class ISource {
    public:
        virtual ~ISource() = default;
        virtual std::optional<ScreenPoint> CursorPosition() = 0;
        virtual WindowHandle WindowAt(ScreenPoint point) = 0;
        virtual WindowHandle RootOf(WindowHandle window) = 0;
        virtual std::optional<ScreenRect> VisibleRect(WindowHandle root) = 0;
        virtual ScreenRect MonitorRectOf(WindowHandle root) = 0;
    };

    struct Snapshot {
        WindowHandle window = nullptr;  // the window under the cursor
        ScreenRect rootRect;            // its root window's visible rectangle
        ScreenRect monitor;             // the root's monitor
        bool operator==(const Snapshot&) const = default;
    };

    // Starts the thread; the source and the clock outlive the tracker.
    explicit WindowUnderCursorTracker(ISource& source, const IDeadlineClock& clock = SteadyClock());
    // Stops the thread within one period (at once when it is waiting) and joins it.
    ~WindowUnderCursorTracker();
    WindowUnderCursorTracker(const WindowUnderCursorTracker&) = delete;
    WindowUnderCursorTracker& operator=(const WindowUnderCursorTracker&) = delete;

    std::optional<Snapshot> Current() const;

private:
    void Run();
    void Read();

    ISource& source_;
    const IDeadlineClock& clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;                 // guarded by mutex_
    std::optional<Snapshot> snapshot_;  // guarded by mutex_
    std::thread thread_;                // last: it runs on the members above
};

}  // namespace vn::input
