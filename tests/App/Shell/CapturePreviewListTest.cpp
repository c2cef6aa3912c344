/*
 * Tests the list that runs capture previews on their own threads, with a fake that records events
 * in place of real windows. A test opens previews through the list, waits until an event or a
 * handle's state shows that the thread got there, then closes them as a user or through the list.
 * The fake's maps are shared by the test and the preview threads under one mutex. The gate must be
 * opened before a preview can get past its start, and a test that leaves it closed controls the
 * order of window creation and shutdown.
 */
#include "App/Shell/CapturePreviewList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <algorithm>

#include "Support/Eventually.h"
#include "Support/Gate.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// The number serves as an identity and is never used as a real bitmap, so tests can name pictures
// 1, 2, 3.
scripting::CaptureBitmap Picture(std::uintptr_t n) { return reinterpret_cast<scripting::CaptureBitmap>(n); }

// Preview "windows" as threads waiting to be closed: a window is the picture's number. A gate holds
// every thread before it makes its window, so tests can act while no window exists yet. The fake never
// holds its own mutex while it calls the handle: the list posts under the handle's mutex.
class FakePreviewWindows final : public ICapturePreviewWindows {
public:
    // Runs on the preview's thread and returns when the preview is over. Each path ends with
    // MarkFinished, which is what lets the list prune the entry.
    void RunPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y,
                    const std::shared_ptr<ScreenCapturePreviewHandle>& handle) override {
        const auto window = static_cast<input::WindowHandle>(bitmap);
        {
            // Registered before the gate, so Ran and Handle already answer while the thread is
            // held there.
            const std::lock_guard lock(mutex_);
            handles_[window] = handle;
            positions_[window] = {x, y};
        }
        gate.Wait();
        if (failCreate) {
            handle->MarkFinished();
            return;
        }
        // StoreWindow refuses the window when a close was asked for before it existed. The thread
        // must then leave at once, as no close would be posted to wake it.
        if (!handle->StoreWindow(window)) {
            Record(window, "destroyed unshown");
            handle->MarkFinished();
            return;
        }
        // Recorded after the window is stored, so a test that has seen "shown" knows the list can
        // post a close to it.
        Record(window, "shown");
        std::string how;
        {
            std::unique_lock lock(mutex_);
            // The condition looks at the stored closes, so one that came before this wait is not
            // missed.
            cv_.wait(lock, [&] { return closes_.count(window) != 0; });
            how = closes_[window];
        }
        // Record locks the same mutex, so the lock above has to be released first.
        Record(window, how);
        handle->MarkFinished();
    }
    void PostClose(input::WindowHandle window) override { Close(window, "posted close"); }

    // As a double-click does.
    void UserCloses(std::uintptr_t n) { Close(Picture(n), "closed by the user"); }
    // The time limit turns a preview that never gets there into a failed test, not a hang.
    bool WaitFor(std::uintptr_t n, const std::string& event) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 10s, [&] {
            const auto& seen = events_[Picture(n)];
            return std::find(seen.begin(), seen.end(), event) != seen.end();
        });
    }
    std::vector<std::string> Events(std::uintptr_t n) {
        const std::lock_guard lock(mutex_);
        return events_[Picture(n)];
    }
    // Null when the preview has not started or its handle is no longer owned by anyone.
    std::shared_ptr<ScreenCapturePreviewHandle> Handle(std::uintptr_t n) {
        const std::lock_guard lock(mutex_);
        return handles_[Picture(n)].lock();
    }
    std::pair<std::int32_t, std::int32_t> Position(std::uintptr_t n) {
        const std::lock_guard lock(mutex_);
        return positions_[Picture(n)];
    }
    bool Ran(std::uintptr_t n) {
        const std::lock_guard lock(mutex_);
        return handles_.count(Picture(n)) != 0;
    }

    vn::testing::Gate gate;
    std::atomic<bool> failCreate{false};

private:
    void Record(input::WindowHandle window, std::string event) {
        const std::lock_guard lock(mutex_);
        events_[window].push_back(std::move(event));
        cv_.notify_all();
    }
    void Close(input::WindowHandle window, std::string how) {
        const std::lock_guard lock(mutex_);
        // emplace keeps the first reason, so a posted close after a user's close does not change
        // what is recorded.
        closes_.emplace(window, std::move(how));
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    // Weak, so the fake does not keep a handle alive; the use count checked in the shutdown test
    // depends on it.
    std::map<input::WindowHandle, std::weak_ptr<ScreenCapturePreviewHandle>> handles_;
    std::map<input::WindowHandle, std::pair<std::int32_t, std::int32_t>> positions_;
    std::map<input::WindowHandle, std::string> closes_;
    std::map<input::WindowHandle, std::vector<std::string>> events_;
};

TEST(CapturePreviewList, PreviewsAreIndependentAndFinishedOnesArePrunedByTheNextOpen) {
    FakePreviewWindows windows;
    // Declared after the fake it refers to, so it is destroyed first.
    CapturePreviewList list(windows);
    windows.gate.Open();
    ASSERT_TRUE(list.OpenPreview(Picture(1), -5, 0));
    ASSERT_TRUE(list.OpenPreview(Picture(2), 7, 9));
    ASSERT_TRUE(windows.WaitFor(1, "shown"));
    ASSERT_TRUE(windows.WaitFor(2, "shown"));
    EXPECT_EQ(windows.Position(1), std::make_pair(-5, 0));
    windows.UserCloses(1);
    ASSERT_TRUE(vn::testing::Eventually([&] { return windows.Handle(1) && windows.Handle(1)->finished.load(); }));
    EXPECT_EQ(list.EntryCount(), 2u);  // kept until the next open
    ASSERT_TRUE(list.OpenPreview(Picture(3), 0, 0));
    // Opening the third drops the finished first: 2 - 1 + 1 = 2.
    EXPECT_EQ(list.EntryCount(), 2u);
    ASSERT_TRUE(windows.WaitFor(3, "shown"));
    EXPECT_EQ(windows.Events(2), (std::vector<std::string>{"shown"}));  // the second is untouched
    list.CloseAllAndJoin();
    EXPECT_EQ(list.EntryCount(), 0u);
    EXPECT_EQ(windows.Events(2), (std::vector<std::string>{"shown", "posted close"}));
    EXPECT_EQ(windows.Events(3), (std::vector<std::string>{"shown", "posted close"}));
    // Shut down: nothing opens any more, and the picture stays the caller's.
    EXPECT_FALSE(list.OpenPreview(Picture(4), 0, 0));
    EXPECT_FALSE(windows.Ran(4));
}

// The limit counts previews still open: the 65th is refused, and once one has finished the next
// open succeeds.
TEST(CapturePreviewList, AtMostSixtyFourAreOpenAndAThreadThatCannotStartOpensNothing) {
    FakePreviewWindows windows;
    CapturePreviewList list(windows);
    windows.gate.Open();
    for (std::uintptr_t n = 1; n <= kMaxOpenCapturePreviews; ++n) ASSERT_TRUE(list.OpenPreview(Picture(n), 0, 0));
    EXPECT_FALSE(list.OpenPreview(Picture(100), 0, 0));
    for (std::uintptr_t n = 1; n <= kMaxOpenCapturePreviews; ++n) ASSERT_TRUE(windows.WaitFor(n, "shown"));
    windows.UserCloses(5);
    // The user's close takes effect on the preview's thread, so the test waits for finished before
    // it expects a free place.
    ASSERT_TRUE(vn::testing::Eventually([&] { return windows.Handle(5)->finished.load(); }));
    EXPECT_TRUE(list.OpenPreview(Picture(101), 0, 0));
    EXPECT_FALSE(windows.Ran(100));
    list.CloseAllAndJoin();

    FakePreviewWindows second;
    second.gate.Open();
    int starts = 0;
    // Replaces the thread starter with one that fails. The list must try once, report false and
    // keep no entry for a thread that does not exist.
    CapturePreviewList failing(second, [&](std::function<void()>) -> std::optional<std::jthread> {
        ++starts;
        return std::nullopt;
    });
    EXPECT_FALSE(failing.OpenPreview(Picture(1), 0, 0));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(failing.EntryCount(), 0u);
}

// The gate stays closed at first, which holds the thread between registering its handle and making
// its window.
TEST(CapturePreviewList, ACloseAskedForBeforeTheWindowExistsIsNotLost) {
    FakePreviewWindows windows;
    CapturePreviewList list(windows);
    ASSERT_TRUE(list.OpenPreview(Picture(1), 0, 0));
    // The thread is held before its window: shutdown asks, then waits for it.
    ASSERT_TRUE(vn::testing::Eventually([&] { return windows.Ran(1); }));
    // A strong reference taken now, because the fake's weak one would be empty once the preview is
    // over.
    const std::shared_ptr<ScreenCapturePreviewHandle> handle = windows.Handle(1);
    // CloseAllAndJoin waits for the held thread, so it needs a thread of its own while the test
    // opens the gate.
    auto shutdown = std::async(std::launch::async, [&] { list.CloseAllAndJoin(); });
    // Opening the gate before the request is seen would let the window be shown first, and the
    // test would no longer cover the early close.
    ASSERT_TRUE(vn::testing::Eventually([&] { return handle->CloseRequested(); }));
    windows.gate.Open();
    ASSERT_EQ(shutdown.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(windows.Events(1), std::vector<std::string>{"destroyed unshown"});
    EXPECT_TRUE(handle->finished.load());
    EXPECT_EQ(handle.use_count(), 1);  // the thread and the list let go of it
}

TEST(CapturePreviewList, AWindowThatCannotBeMadeFinishesItsPreview) {
    FakePreviewWindows windows;
    windows.failCreate = true;
    windows.gate.Open();
    CapturePreviewList list(windows);
    // Opening succeeds although no window will come: the failure happens later on the preview's
    // thread and shows only as a finished handle.
    ASSERT_TRUE(list.OpenPreview(Picture(1), 0, 0));
    ASSERT_TRUE(vn::testing::Eventually([&] { return windows.Ran(1) && windows.Handle(1)->finished.load(); }));
    EXPECT_TRUE(windows.Events(1).empty());
    ASSERT_TRUE(list.OpenPreview(Picture(2), 0, 0));
    // The failed first preview was pruned by the second open, so it does not use up a place.
    EXPECT_EQ(list.EntryCount(), 1u);
}

}  // namespace
}  // namespace vn::app
