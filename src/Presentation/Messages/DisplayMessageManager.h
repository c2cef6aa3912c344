#pragma once
// The built-in display-message presenter: every message gets a thread of its own that makes its window
// and runs its message loop, so any number can be open without touching the main thread. The manager
// keeps them by id; closed ones are joined and dropped on the next call.
//
// Updates never travel in a window message: they wait in the handle's pending slot and the window is
// only told to look (any process may post to our windows, so a message carries nothing to trust). Posts
// happen under the handle's mutex while the window is open; the window sets `closed` under the same
// mutex as it is destroyed, so no post reaches a window that has gone.
//
// Thread: ShowMessage, UpdateMessage and CloseMessage on script run threads, CloseAll on the main thread;
// lock order is the manager's mutex, then a handle's.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "Input/WindowHandle.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"
#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::app {

struct DisplayMessageHandle {
    std::atomic<bool> closed{false};
    std::mutex mutex;
    // Guarded by the mutex.
    input::WindowHandle window = nullptr;
    std::optional<DisplayMessageOptions> pendingUpdate;
    bool closeRequested = false;
};

// The windows of the messages.
class IDisplayMessageWindows {
public:
    virtual ~IDisplayMessageWindows() = default;
    // Runs on the message's own thread until its window is gone: makes the window (setting `closed` when it
    // cannot), takes a pending update and a close request under the handle's mutex as it stores the window,
    // and runs the loop. `closed` is set before it returns.
    virtual void RunMessage(std::int32_t id, DisplayMessageOptions options,
                            const std::shared_ptr<DisplayMessageHandle>& handle) = 0;
    // Called under the handle's mutex while `closed` is clear: tell the window to take its pending update,
    // or to close. False when the post failed.
    virtual bool PostUpdate(input::WindowHandle window) = 0;
    virtual bool PostClose(input::WindowHandle window) = 0;
};

class DisplayMessageManager final : public IDisplayMessagePresenter {
public:
    // Starts a thread running the body; nothing when the system could not start one.
    using ThreadStarter = std::function<std::optional<std::thread>(std::function<void()>)>;
    static std::optional<std::thread> StartThread(std::function<void()> body);

    explicit DisplayMessageManager(IDisplayMessageWindows& windows, ThreadStarter starter = &StartThread);
    DisplayMessageManager(const DisplayMessageManager&) = delete;
    DisplayMessageManager& operator=(const DisplayMessageManager&) = delete;
    ~DisplayMessageManager() override;

    // The id is handed out even when no thread could start; it is then never entered and later calls
    // with it do nothing.
    std::int32_t ShowMessage(const DisplayMessageOptions& options) override;
    void UpdateMessage(std::int32_t id, const DisplayMessageOptions& options) override;
    void CloseMessage(std::int32_t id) override;
    // Asks every window to close (or to close as soon as it exists), joins every thread, empties the table.
    void CloseAll();

    // For tests: entries in the table, closed ones included until the next purge.
    std::size_t EntryCount();

private:
    struct Entry {
        std::shared_ptr<DisplayMessageHandle> handle;
        std::thread thread;
    };
    // Under mutex_.
    void PurgeClosed();
    void RequestClose(DisplayMessageHandle& handle);

    IDisplayMessageWindows& windows_;
    ThreadStarter starter_;
    std::mutex mutex_;
    std::unordered_map<std::int32_t, Entry> entries_;
};

}  // namespace vn::app
