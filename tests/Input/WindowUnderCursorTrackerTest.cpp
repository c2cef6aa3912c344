// The window-under-cursor tracker over a scripted cursor and windows and a clock of the test's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "Input/WindowUnderCursorTracker.h"
#include "ManualDeadlineClock.h"
#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;
using Snapshot = WindowUnderCursorTracker::Snapshot;
using vn::testing::Eventually;

WindowHandle Window(std::uintptr_t n) { return reinterpret_cast<WindowHandle>(n); }
constexpr ScreenRect kMonitor{0, 0, 1280, 800};

// One window under the cursor, its root one above it; each read can be made to fail.
class ScriptedSource final : public WindowUnderCursorTracker::ISource {
public:
    std::optional<ScreenPoint> CursorPosition() override {
        ++reads;
        return ScreenPoint{10, 10};
    }
    WindowHandle WindowAt(ScreenPoint) override { return window.load(); }
    WindowHandle RootOf(WindowHandle child) override { return child ? Window(reinterpret_cast<std::uintptr_t>(child) + 1) : nullptr; }
    std::optional<ScreenRect> VisibleRect(WindowHandle) override {
        const std::lock_guard lock(mutex);
        return rect;
    }
    ScreenRect MonitorRectOf(WindowHandle) override { return {0, 0, 1280, 800}; }
    void SetRect(std::optional<ScreenRect> value) {
        const std::lock_guard lock(mutex);
        rect = value;
    }

    std::atomic<WindowHandle> window{Window(100)};
    std::atomic<int> reads{0};
    std::mutex mutex;
    std::optional<ScreenRect> rect = ScreenRect{0, 0, 400, 300};
};

TEST(WindowUnderCursorTracker, PublishesEveryPeriodAndKeepsTheLastSnapshotWhenAReadFails) {
    ScriptedSource source;
    testing::ManualDeadlineClock clock;
    WindowUnderCursorTracker tracker(source, clock);
    ASSERT_TRUE(Eventually([&] { return tracker.Current().has_value(); }));
    EXPECT_EQ(tracker.Current(), (Snapshot{Window(100), {0, 0, 400, 300}, kMonitor}));

    // No new read until the period has passed on the tracker's clock.
    source.window = Window(200);
    source.SetRect(ScreenRect{50, 60, 250, 160});
    const int reads = source.reads;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(source.reads, reads);
    clock.Advance(WindowUnderCursorTracker::kPeriod);
    ASSERT_TRUE(Eventually([&] { return tracker.Current() == Snapshot{Window(200), {50, 60, 250, 160}, kMonitor}; }));

    // Neither a missing window nor an unreadable rectangle replaces what was published.
    const Snapshot kept{Window(200), {50, 60, 250, 160}, kMonitor};
    source.window = nullptr;
    int before = source.reads;
    clock.Advance(WindowUnderCursorTracker::kPeriod);
    ASSERT_TRUE(Eventually([&] { return source.reads > before; }));
    EXPECT_EQ(tracker.Current(), kept);
    source.window = Window(300);
    source.SetRect(std::nullopt);
    before = source.reads;
    clock.Advance(WindowUnderCursorTracker::kPeriod);
    ASSERT_TRUE(Eventually([&] { return source.reads > before; }));
    EXPECT_EQ(tracker.Current(), kept);
}

TEST(WindowUnderCursorTracker, AStopEndsTheWaitWithoutWaitingForThePeriod) {
    ScriptedSource source;
    testing::ManualDeadlineClock clock;  // never reaches the next period
    std::optional<WindowUnderCursorTracker> tracker;
    tracker.emplace(source, clock);
    ASSERT_TRUE(Eventually([&] { return tracker->Current().has_value(); }));
    tracker.reset();  // returns only once the thread has ended
    EXPECT_EQ(source.reads, 1);
}

}  // namespace
}  // namespace vn::input
