/*
 * Runs the message manager against simulated windows, so that its threads, ids and entry list can
 * be tested without a desktop. A shown message runs on its own thread in the fake, which blocks at
 * a gate, publishes its window in the shared handle and then serves posts until one of them is a
 * close. The tests call the manager before or after opening the gate, and wait on recorded titles
 * to know how far a thread has come. A test that shows a message with a working thread has to open
 * the gate, or that thread never gets past its first wait.
 */
#include "Presentation/Messages/DisplayMessageManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// Message "windows" as threads waiting on a condition: a window is a number, an update or a close is a
// post that its thread takes. A gate holds each thread before it makes its window, so the tests can call
// the manager in the starting state.
class FakeWindows final : public IDisplayMessageWindows {
public:
    // Never holds its own mutex while it takes the handle's: the manager posts under the handle's.
    void RunMessage(std::int32_t id, DisplayMessageOptions options,
                    const std::shared_ptr<DisplayMessageHandle>& handle) override {
        {
            // This lock ends with its block, before the handle's mutex is taken below. Holding
            // both here would invert the order used when the manager posts, and the two threads
            // could deadlock.
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return open_; });
            if (failCreate) {
                // With no window there will be no loop to end, so the handle has to be marked
                // closed here.
                handle->closed = true;
                return;
            }
        }
        // The id doubles as the window value, which gives each message its own queue in posts_.
        const auto window = reinterpret_cast<input::WindowHandle>(static_cast<std::intptr_t>(id));
        bool close = false;
        {
            // Taking the pending update, publishing the window and reading the close request form
            // one step under the handle's mutex. A request made under that mutex is then either
            // already stored here or finds a window to post to.
            const std::lock_guard handleLock(handle->mutex);
            if (handle->pendingUpdate) options = *std::exchange(handle->pendingUpdate, std::nullopt);
            handle->window = window;
            close = handle->closeRequested;
        }
        // A close that arrived before the window leaves a marker instead of the title, so a test
        // can tell this path from a message that was really shown.
        Record(id, close ? u"<never shown>" : options.title);
        while (!close) {
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return !posts_[window].empty(); });
                // Posts are taken in order, one per round: true is a close, false an update whose
                // options wait in the handle.
                close = posts_[window].front();
                posts_[window].erase(posts_[window].begin());
            }
            if (close) break;
            std::optional<DisplayMessageOptions> update;
            {
                const std::lock_guard handleLock(handle->mutex);
                // Two quick updates make two posts but leave one set of options. The first post
                // takes the newest, and the second finds nothing and records nothing.
                update.swap(handle->pendingUpdate);
            }
            if (update) Record(id, update->title);
        }
        {
            const std::lock_guard handleLock(handle->mutex);
            handle->closed = true;
        }
        Record(id, {});
    }
    bool PostUpdate(input::WindowHandle window) override { return Post(window, false); }
    bool PostClose(input::WindowHandle window) override { return Post(window, true); }

    // The gate stays open, so messages shown later pass it without waiting.
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Waits until the message has shown `count` titles (bounded: a stuck thread fails the test).
    bool WaitShown(std::int32_t id, std::size_t count) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 5s, [&] { return shown_[id].size() >= count; });
    }
    std::vector<std::u16string> Shown(std::int32_t id) {
        const std::lock_guard lock(mutex_);
        return shown_[id];
    }

    // Read by the message threads, so set it before the first message is shown.
    bool failCreate = false;

private:
    // An empty title marks the end of the message's thread.
    void Record(std::int32_t id, std::u16string title) {
        const std::lock_guard lock(mutex_);
        if (!title.empty()) shown_[id].push_back(std::move(title));
        // Wakes waiters even when no title was added, since they check their own condition again.
        cv_.notify_all();
    }
    bool Post(input::WindowHandle window, bool close) {
        const std::lock_guard lock(mutex_);
        posts_[window].push_back(close);
        cv_.notify_all();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    std::map<input::WindowHandle, std::vector<bool>> posts_;
    std::map<std::int32_t, std::vector<std::u16string>> shown_;
};

DisplayMessageOptions Titled(std::u16string title) {
    DisplayMessageOptions options;
    options.title = std::move(title);
    return options;
}

TEST(DisplayMessageManager, TwoMessagesGetConsecutiveIdsAndThreadsOfTheirOwn) {
    // Declared before the manager so that it outlives the manager built on it.
    FakeWindows windows;
    DisplayMessageManager manager(windows);
    windows.Open();
    const std::int32_t first = manager.ShowMessage(Titled(u"one"));
    const std::int32_t second = manager.ShowMessage(Titled(u"two"));
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(windows.WaitShown(first, 1));
    // The update below must come after this wait; sent earlier, it could replace "two" before that
    // title was recorded.
    ASSERT_TRUE(windows.WaitShown(second, 1));
    EXPECT_EQ(manager.EntryCount(), 2u);
    manager.UpdateMessage(second, Titled(u"two again"));
    ASSERT_TRUE(windows.WaitShown(second, 2));
    EXPECT_EQ(windows.Shown(second), (std::vector<std::u16string>{u"two", u"two again"}));
    manager.CloseAll();
    EXPECT_EQ(manager.EntryCount(), 0u);
}

TEST(DisplayMessageManager, UpdatesBeforeTheWindowLeaveOnlyTheLastAndACloseEndsItUnshown) {
    FakeWindows windows;
    DisplayMessageManager manager(windows);
    // The gate is still shut, so the calls up to Open() meet a message without a window and can
    // only leave their request in the handle.
    const std::int32_t updated = manager.ShowMessage(Titled(u"first"));
    manager.UpdateMessage(updated, Titled(u"second"));
    manager.UpdateMessage(updated, Titled(u"third"));
    const std::int32_t closed = manager.ShowMessage(Titled(u"gone"));
    manager.CloseMessage(closed);
    windows.Open();
    ASSERT_TRUE(windows.WaitShown(updated, 1));
    ASSERT_TRUE(windows.WaitShown(closed, 1));
    EXPECT_EQ(windows.Shown(updated), (std::vector<std::u16string>{u"third"}));
    EXPECT_EQ(windows.Shown(closed), (std::vector<std::u16string>{u"<never shown>"}));
    manager.CloseAll();
}

TEST(DisplayMessageManager, ClosedMessagesArePurgedAndTheirIdsIgnored) {
    FakeWindows windows;
    DisplayMessageManager manager(windows);
    windows.Open();
    const std::int32_t id = manager.ShowMessage(Titled(u"one"));
    ASSERT_TRUE(windows.WaitShown(id, 1));
    manager.CloseMessage(id);
    manager.CloseAll();  // joins
    EXPECT_EQ(manager.EntryCount(), 0u);
    manager.UpdateMessage(id, Titled(u"late"));
    manager.CloseMessage(id);
    manager.UpdateMessage(987654, Titled(u"never handed out"));
    // Still the one title from before the close: neither the late update nor the unknown id
    // reached a window.
    EXPECT_EQ(windows.Shown(id).size(), 1u);

    const std::int32_t other = manager.ShowMessage(Titled(u"other"));
    ASSERT_TRUE(windows.WaitShown(other, 1));
    manager.CloseMessage(other);
    // The next call purges the closed entry once its thread has finished.
    for (int i = 0; i < 500 && manager.EntryCount() != 0; ++i) {
        // The id is already closed, so this update changes no message and serves only to make the
        // manager look through its entries. The loop gives up after 500 rounds, and the check
        // below then fails.
        manager.UpdateMessage(other, Titled(u"purge"));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(manager.EntryCount(), 0u);
}

TEST(DisplayMessageManager, AWindowThatCannotBeMadeClosesItsMessage) {
    FakeWindows windows;
    windows.failCreate = true;
    DisplayMessageManager manager(windows);
    windows.Open();
    const std::int32_t id = manager.ShowMessage(Titled(u"one"));
    // Must return although no window ever existed to receive a close.
    manager.CloseAll();
    manager.UpdateMessage(id, Titled(u"ignored"));
    EXPECT_TRUE(windows.Shown(id).empty());
}

TEST(DisplayMessageManager, AThreadThatCannotStartGivesAnIdThatIsNotEntered) {
    FakeWindows windows;
    // An empty optional stands for a thread that could not be started. The gate needs no opening
    // here because nothing waits at it; the id is used up all the same.
    DisplayMessageManager manager(windows, [](std::function<void()>) { return std::optional<std::thread>(); });
    const std::int32_t first = manager.ShowMessage(Titled(u"one"));
    const std::int32_t second = manager.ShowMessage(Titled(u"two"));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(manager.EntryCount(), 0u);
    manager.UpdateMessage(first, Titled(u"ignored"));
    manager.CloseMessage(first);
}

}  // namespace
}  // namespace vn::app
