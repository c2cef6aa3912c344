#pragma once
// The open screen-capture previews. Each has a thread of its own that makes its window and runs its
// message loop, so the script that opened it goes on at once. Finished previews are joined and dropped
// by the next open; shutdown closes and joins the rest, and nothing opens after it.
//
// A close asked for before a preview's window exists is not lost: it waits in the handle, and the
// preview's thread, which stores its window under the same mutex, sees it and destroys the window
// itself. The window marks the handle finished under that mutex as it goes, so no close is posted to
// a window that has gone.
//
// Thread: OpenPreview on run threads, CloseAllAndJoin on the main thread; lock order is the list's
// mutex, then a handle's.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "App/Services/ICapturePreviewList.h"
#include "Builtins/Capture/CapturePreviewHost.h"
#include "Input/WindowHandle.h"

namespace vn::app {

class ScreenCapturePreviewHandle {
public:
    // Written by the preview's thread, read by any.
    std::atomic<input::WindowHandle> window{nullptr};
    std::atomic<bool> finished{false};

    // On the preview's thread once its window exists: stores it. False when a close was asked for
    // first; the thread then destroys the window itself.
    bool StoreWindow(input::WindowHandle created);
    // On the preview's thread as its window is destroyed, or when none could be made.
    void MarkFinished();
    // Asks the preview to close: posts when its window is open, else leaves the request for the thread.
    void RequestClose(const std::function<void(input::WindowHandle)>& postClose);
    bool CloseRequested();

private:
    std::mutex mutex_;
    bool closeRequested_ = false;  // guarded by mutex_
};

// The windows of the previews.
class ICapturePreviewWindows {
public:
    virtual ~ICapturePreviewWindows() = default;
    // The body of a preview's thread, which owns the bitmap from here on: makes the window framing the
    // picture at (x, y), stores it in the handle and runs its loop until the window is gone. The handle
    // is finished before it returns, whatever happened.
    virtual void RunPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y,
                            const std::shared_ptr<ScreenCapturePreviewHandle>& handle) = 0;
    // Called under the handle's mutex while its window is open.
    virtual void PostClose(input::WindowHandle window) = 0;
};

// Each preview is a thread and may hold a picture of up to 256 MB: more than this many open at once
// are refused.
inline constexpr std::size_t kMaxOpenCapturePreviews = 64;

class CapturePreviewList final : public ICapturePreviewList, public scripting::ICapturePreviewHost {
public:
    // Starts a thread running the body; nothing when the system could not start one.
    using ThreadStarter = std::function<std::optional<std::jthread>(std::function<void()>)>;
    static std::optional<std::jthread> StartThread(std::function<void()> body);

    explicit CapturePreviewList(ICapturePreviewWindows& windows, ThreadStarter starter = &StartThread);
    CapturePreviewList(const CapturePreviewList&) = delete;
    CapturePreviewList& operator=(const CapturePreviewList&) = delete;
    ~CapturePreviewList() override;

    // OpenCapturePreviewWindow: false after CloseAllAndJoin, with kMaxOpenCapturePreviews open, or
    // when no thread could start; the bitmap is then still the caller's.
    bool OpenPreview(scripting::CaptureBitmap bitmap, std::int32_t x, std::int32_t y) override;
    // Asks every preview to close (or to close as soon as its window exists), joins every thread and
    // empties the list; later opens are refused.
    void CloseAllAndJoin() override;

    // For tests: entries in the list, finished ones included until the next open.
    std::size_t EntryCount();

private:
    struct Entry {
        std::shared_ptr<ScreenCapturePreviewHandle> handle;
        std::jthread thread;  // joined when the entry goes
    };

    ICapturePreviewWindows& windows_;
    ThreadStarter starter_;
    std::mutex mutex_;
    std::vector<Entry> entries_;  // guarded by mutex_, in opening order
    bool closed_ = false;         // guarded by mutex_
};

}  // namespace vn::app
