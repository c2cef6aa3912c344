#pragma once
// Toast notifications for scripts (ShellShowToast) and for the program's own notices. One queue and one
// toast thread per service; the thread owns every call into the kits, one toast at a time, in queue
// order. The caller waits until the thread has answered whether its toast was shown (not until it is
// dismissed): a script run gives up within about 50 ms of being stopped; a caller without a stop token
// waits at most 2 s, so a hung kit never holds it; the main thread, where the input hooks run, does not
// wait at all and is answered false. A toast whose caller stopped waiting is still shown.
//
// A service may have a fallback kit (the platform's balloon): it stands in for every toast when the
// toast kit does not initialise (reported once, string 368), and for each toast the toast kit fails
// to show. Should the thread ever end (a kit that throws), every waiting and later request is answered
// false at once.
//
// Thread: any. The process's service lives for the whole process; its thread is detached and never
// joined (requests still queued at exit are dropped).
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "Scripting/Toasts/ToastKit.h"

namespace vn::scripting {

struct ToastRequest {
    std::u16string title;
    std::u16string message;
    std::promise<bool> answer;
};

class ToastService {
public:
    using KitFactory = std::function<std::unique_ptr<IToastKit>()>;
    // Starts body on a new detached thread; false when the system refuses a thread.
    using ThreadStarter = bool (*)(std::function<void()> body);

    static constexpr std::chrono::milliseconds kWaitSlice{50};
    static constexpr std::chrono::milliseconds kLongestUnstoppableWait{2000};

    explicit ToastService(KitFactory kitFactory, ThreadStarter startThread = &StartDetachedThread);
    ToastService(KitFactory kitFactory, KitFactory fallbackFactory, ThreadStarter startThread = &StartDetachedThread);
    ToastService(const ToastService&) = delete;
    ToastService& operator=(const ToastService&) = delete;

    // Queues the toast, starting the thread on the first request, and waits as the header says.
    bool QueueToast(std::u16string title, std::u16string message, std::stop_token stopToken);
    bool ThreadStarted() const;

    static bool StartDetachedThread(std::function<void()> body);

    struct State;

private:
    std::shared_ptr<State> state_;
    ThreadStarter startThread_ = nullptr;
};

// The body of a service's toast thread: makes the kits, initialises each once, then shows each queued
// toast and answers its request. Returns only when a kit threw, after answering every request false.
void ToastWorkerMain(std::shared_ptr<ToastService::State> state) noexcept;

// The process's service, over the platform's toast kit with the platform's balloon as its fallback.
ToastService& ProcessToastService();

// The main thread answers false at once (set by the shell on its main thread).
void SetToastMainThread(std::thread::id id) noexcept;

// Honours toast_notifications_enabled of the current settings: off writes string 367 and answers false
// without queuing anything; on queues on the process's service.
bool ShowToastIfEnabled(std::u16string_view title, std::u16string_view message, std::stop_token stopToken = {});
// The same decision over a given service and setting (tests).
bool ShowToastIfEnabled(ToastService& service, bool enabled, std::u16string_view title, std::u16string_view message,
                        std::stop_token stopToken);

// One System line: the string's text, its %s filled with the detail when there is one (at most 511
// units, cut beyond).
void LogToastError(unsigned stringId, std::u16string_view englishDefault, const std::u16string* detail);

}  // namespace vn::scripting
