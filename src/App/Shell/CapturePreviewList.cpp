/*
 * Runs each preview on its own thread and keeps a list of them, each entry pairing the thread with
 * a handle both sides share. Opening first drops finished entries, then checks the limit, then
 * starts the thread. Closing marks the list closed, asks every handle to close and joins the
 * threads by clearing the list.
 */
#include "App/Shell/CapturePreviewList.h"

#include <system_error>

namespace vn::app {

bool ScreenCapturePreviewHandle::StoreWindow(input::WindowHandle created) {
    const std::lock_guard lock(mutex_);
    window.store(created, std::memory_order_release);
    return !closeRequested_;
}

void ScreenCapturePreviewHandle::MarkFinished() {
    const std::lock_guard lock(mutex_);
    finished.store(true, std::memory_order_release);
}

void ScreenCapturePreviewHandle::RequestClose(const std::function<void(input::WindowHandle)>& postClose) {
    const std::lock_guard lock(mutex_);
    closeRequested_ = true;
    const input::WindowHandle open = window.load(std::memory_order_acquire);
    // With no window yet, the flag set above is enough, since StoreWindow will return false.
    if (open != nullptr && !finished.load(std::memory_order_acquire)) postClose(open);
}

bool ScreenCapturePreviewHandle::CloseRequested() {
    const std::lock_guard lock(mutex_);
    return closeRequested_;
}

std::optional<std::jthread> CapturePreviewList::StartThread(std::function<void()> body) {
    try {
        return std::jthread(std::move(body));
    } catch (const std::system_error&) {
        // The thread constructor throws when the system has no thread to give; callers get an
        // empty optional instead, and OpenPreview returns false.
        return std::nullopt;
    }
}

CapturePreviewList::CapturePreviewList(ICapturePreviewWindows& windows, ThreadStarter starter)
    : windows_(windows), starter_(std::move(starter)) {}

CapturePreviewList::~CapturePreviewList() { CloseAllAndJoin(); }

bool CapturePreviewList::OpenPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y) {
    auto handle = std::make_shared<ScreenCapturePreviewHandle>();
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    // Finished threads are ending or have ended: their joins are short.
    std::erase_if(entries_, [](const Entry& entry) { return entry.handle->finished.load(std::memory_order_acquire); });
    // Counted after the finished entries are gone, so only previews not yet finished use up the
    // limit.
    if (entries_.size() >= kMaxOpenCapturePreviews) return false;
    // The handle is captured by copy, so the thread keeps it alive independently of the entry.
    std::optional<std::jthread> thread =
        starter_([&windows = windows_, bitmap, x, y, handle] { windows.RunPreview(bitmap, x, y, handle); });
    if (!thread) return false;
    entries_.push_back(Entry{std::move(handle), std::move(*thread)});
    return true;
}

void CapturePreviewList::CloseAllAndJoin() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    const auto post = [this](input::WindowHandle window) { windows_.PostClose(window); };
    // All requests go out before the first join, so the previews can close side by side rather
    // than one after another.
    for (Entry& entry : entries_) entry.handle->RequestClose(post);
    entries_.clear();  // each entry's thread is joined as it goes
}

std::size_t CapturePreviewList::EntryCount() {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vn::app
