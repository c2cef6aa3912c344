/*
 * Keeps a table of open messages, each with a thread and a handle shared with that thread. Updates
 * and close requests are left in the handle or posted to its window, depending on whether the
 * window exists yet. Finished threads are joined when a later show, update or close purges the
 * table, and CloseAll joins the rest.
 */
#include "Presentation/Messages/DisplayMessageManager.h"

#include <system_error>

namespace vn::app {

std::optional<std::thread> DisplayMessageManager::StartThread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        // A failed start becomes an empty result, so ShowMessage can go on without an entry.
        return std::nullopt;
    }
}

DisplayMessageManager::DisplayMessageManager(IDisplayMessageWindows& windows, ThreadStarter starter)
    : windows_(windows), starter_(std::move(starter)) {}

DisplayMessageManager::~DisplayMessageManager() { CloseAll(); }

std::int32_t DisplayMessageManager::ShowMessage(const DisplayMessageOptions& options) {
    const std::int32_t id = TakeDisplayMessageId();
    auto handle = std::make_shared<DisplayMessageHandle>();
    const std::lock_guard lock(mutex_);
    PurgeClosed();
    // The thread holds its own reference to the handle and a plain pointer to this manager, which
    // is why the destructor has to join every thread.
    auto thread = starter_([this, id, options, handle] { windows_.RunMessage(id, options, handle); });
    if (!thread) return id;
    entries_.emplace(id, Entry{std::move(handle), std::move(*thread)});
    return id;
}

void DisplayMessageManager::UpdateMessage(std::int32_t id, const DisplayMessageOptions& options) {
    const std::lock_guard lock(mutex_);
    PurgeClosed();
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    DisplayMessageHandle& handle = *found->second.handle;
    const std::lock_guard handleLock(handle.mutex);
    if (handle.closed.load(std::memory_order_acquire)) return;
    // A newer update replaces one not yet taken. With no window yet, RunMessage picks it up when
    // it stores the window.
    handle.pendingUpdate = options;
    if (handle.window) (void)windows_.PostUpdate(handle.window);
}

void DisplayMessageManager::RequestClose(DisplayMessageHandle& handle) {
    const std::lock_guard handleLock(handle.mutex);
    if (handle.closed.load(std::memory_order_acquire)) return;
    if (handle.window) {
        (void)windows_.PostClose(handle.window);
    } else {
        // There is nothing to post to yet; RunMessage reads this flag once the window is made.
        handle.closeRequested = true;
    }
}

void DisplayMessageManager::CloseMessage(std::int32_t id) {
    const std::lock_guard lock(mutex_);
    PurgeClosed();
    const auto found = entries_.find(id);
    if (found != entries_.end()) RequestClose(*found->second.handle);
}

void DisplayMessageManager::CloseAll() {
    const std::lock_guard lock(mutex_);
    // All are asked before any is joined, so the windows close side by side instead of one after
    // another.
    for (auto& [id, entry] : entries_) RequestClose(*entry.handle);
    for (auto& [id, entry] : entries_)
        if (entry.thread.joinable()) entry.thread.join();
    entries_.clear();
}

void DisplayMessageManager::PurgeClosed() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.handle->closed.load(std::memory_order_acquire)) {
            // A joinable std::thread must be joined before it is erased, or its destructor ends
            // the program.
            if (it->second.thread.joinable()) it->second.thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t DisplayMessageManager::EntryCount() {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vn::app
