/*
 * Passes toasts from calling threads to one worker, started by the first request, and brings back
 * whether each was shown. QueueToast puts a request with a promise on the deque in State, wakes
 * the worker and polls the matching future. ToastWorkerMain takes requests in order, tries the
 * main kit and then the fallback, and sets the promise without holding the lock. The service and
 * the worker each hold State by shared_ptr, so the detached thread does not depend on the
 * service's lifetime. SetToastMainThread has to run before the main thread's first toast, or that
 * call waits like others.
 */
#include "Scripting/Toasts/ToastService.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {

// The mutex guards the queue and both flags. The factories are const, so the worker reads them
// without it.
struct ToastService::State {
    State(KitFactory factory, KitFactory fallback) : kitFactory(std::move(factory)), fallbackFactory(std::move(fallback)) {}
    const KitFactory kitFactory;
    const KitFactory fallbackFactory;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ToastRequest> queue;
    // Stays true after the worker has ended, so no second worker is started; a failed start leaves
    // it false and the next request tries again.
    bool threadStarted = false;
    bool threadEnded = false;
};

namespace {

constexpr std::size_t kLogLineUnits = 511;

// Until it is set, this holds the id that belongs to no thread, so no caller is taken for the main
// thread.
std::atomic<std::thread::id> g_mainThread{};

// A kit and whether it initialised; the fallback is made only when it is first needed.
struct ReadyKit {
    std::unique_ptr<IToastKit> kit;
    bool ready = false;
};

// A missing factory or a factory that gives null leaves kit null, which the worker does not
// report. A kit that fails to initialise is returned with ready false and, if asked for, its error
// text.
ReadyKit MakeKit(const ToastService::KitFactory& factory, std::u16string* failure) {
    ReadyKit made;
    if (!factory) return made;
    made.kit = factory();
    if (!made.kit) return made;
    // These three come before Initialize because the Windows kit uses them there, for its
    // Start-menu shortcut and its notifier.
    made.kit->SetAppName(u"Vantrel");
    made.kit->SetAppUserModelId(BuildAppUserModelId(u"Vantrel", u"Core"));
    made.kit->SetShortcutPolicy(ToastShortcutPolicy::RequireCreate);
    int error = 0;
    made.ready = made.kit->Initialize(error);
    if (!made.ready && failure) *failure = made.kit->ErrorText(error);
    return made;
}

void AnswerFalse(std::deque<ToastRequest>& requests) noexcept {
    // The try is inside the loop so that one promise that throws does not leave the later callers
    // without an answer.
    for (ToastRequest& request : requests) {
        try {
            request.answer.set_value(false);
        } catch (...) {
        }
    }
}

}  // namespace

std::u16string BuildAppUserModelId(std::u16string_view company, std::u16string_view product) {
    std::u16string id(company);
    id += u'.';
    id += product;
    return id;
}

void LogToastError(unsigned stringId, std::u16string_view englishDefault, const std::u16string* detail) {
    const std::u16string text = base::LoadLocalizedString(stringId, englishDefault);
    // Without a detail the text is printed as it stands, not run through the formatter, so a % in
    // it needs no argument.
    if (detail == nullptr) {
        base::PrintSystemLine(text);
        return;
    }
    // A translation that names other conversions than the one %s falls back to the English text.
    auto line = base::FormatPrintfText(text, {std::u16string_view(*detail)}, 65536);
    if (!line) line = base::FormatPrintfText(englishDefault, {std::u16string_view(*detail)}, 65536);
    if (!line) return;
    if (line->size() > kLogLineUnits) line->resize(kLogLineUnits);
    base::PrintSystemLine(*line);
}

void ToastWorkerMain(std::shared_ptr<ToastService::State> state) noexcept {
    try {
        std::u16string failure;
        ReadyKit toasts = MakeKit(state->kitFactory, &failure);
        ReadyKit fallback;
        bool fallbackTried = false;
        const auto useFallback = [&]() -> IToastKit* {
            if (!fallbackTried) {
                // Set before the kit is made: a fallback that does not initialise is not built
                // again for each later toast. Its failure text is not asked for, so it goes
                // unlogged.
                fallbackTried = true;
                fallback = MakeKit(state->fallbackFactory, nullptr);
            }
            return fallback.ready ? fallback.kit.get() : nullptr;
        };
        if (toasts.kit && !toasts.ready) LogToastError(368, base::EnglishText(base::StringId::ToastInitializeFailed), &failure);
        for (;;) {
            ToastRequest request;
            {
                // The lock covers only the pop, so callers can queue while a kit is busy. The
                // predicate also catches a request whose notify came while the worker was not
                // waiting.
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return !state->queue.empty(); });
                request = std::move(state->queue.front());
                state->queue.pop_front();
            }
            const ToastTemplate toast{std::move(request.title), std::move(request.message)};
            bool shown = false;
            int error = 0;
            if (toasts.ready) {
                shown = toasts.kit->Show(toast, std::make_unique<NullToastHandler>(), error) >= 0;
                if (!shown) {
                    const std::u16string detail = toasts.kit->ErrorText(error);
                    LogToastError(785, base::EnglishText(base::StringId::ToastShowFailed), &detail);
                }
            }
            // Reached both when the main kit never became ready and when it failed for this toast
            // alone. In the second case a balloon that fails too writes a second line.
            if (!shown) {
                if (IToastKit* balloon = useFallback()) {
                    shown = balloon->Show(toast, std::make_unique<NullToastHandler>(), error) >= 0;
                    if (!shown) {
                        const std::u16string detail = balloon->ErrorText(error);
                        LogToastError(785, base::EnglishText(base::StringId::ToastShowFailed), &detail);
                    }
                }
            }
            // The caller may have given up and dropped its future; the promise still owns the
            // shared state, so setting it then does no harm.
            request.answer.set_value(shown);
        }
    } catch (...) {
        // A kit that threw: the request it was showing learns so from its broken promise; the others,
        // queued now or later, are answered false here and in QueueToast, so no caller waits for a
        // thread that is gone.
    }
    std::deque<ToastRequest> left;
    {
        std::lock_guard lock(state->mutex);
        // The flag and the swap share one lock: a request is either in the queue already and
        // answered below, or its caller finds threadEnded set and is refused.
        state->threadEnded = true;
        left.swap(state->queue);
    }
    AnswerFalse(left);
}

// With an empty fallback factory MakeKit gives no ready kit, so a toast the main kit cannot show
// is answered false.
ToastService::ToastService(KitFactory kitFactory, ThreadStarter startThread)
    : ToastService(std::move(kitFactory), KitFactory{}, startThread) {}

ToastService::ToastService(KitFactory kitFactory, KitFactory fallbackFactory, ThreadStarter startThread)
    : state_(std::make_shared<State>(std::move(kitFactory), std::move(fallbackFactory))), startThread_(startThread) {}

bool ToastService::StartDetachedThread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (...) {
        return false;
    }
}

bool ToastService::ThreadStarted() const {
    std::lock_guard lock(state_->mutex);
    return state_->threadStarted;
}

bool ToastService::QueueToast(std::u16string title, std::u16string message, std::stop_token stopToken) {
    std::future<bool> answer;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->threadEnded) return false;
        if (!state_->threadStarted) {
            // Started under the lock, so two first callers cannot start two workers; a new worker
            // blocks at the queue until the request is in. The lambda copies the shared_ptr, not
            // this.
            state_->threadStarted = startThread_([state = state_] { ToastWorkerMain(state); });
            if (!state_->threadStarted) {
                const std::u16string detail = base::LoadLocalizedString(base::StringId::ToastThreadNotStarted);
                LogToastError(368, base::EnglishText(base::StringId::ToastInitializeFailed), &detail);
                return false;
            }
        }
        ToastRequest request{std::move(title), std::move(message), {}};
        // The future is taken before the push, since the promise moves into the queue and the
        // worker may then answer and destroy it.
        answer = request.answer.get_future();
        state_->queue.push_back(std::move(request));
    }
    state_->wake.notify_one();
    // The main thread runs the input hooks: it never waits for the kit.
    if (std::this_thread::get_id() == g_mainThread.load(std::memory_order_acquire)) return false;
    const auto giveUp = std::chrono::steady_clock::now() + kLongestUnstoppableWait;
    for (;;) {
        // The answer is looked at before the stop token, so one that is ready wins over a stop
        // requested in the same slice.
        if (answer.wait_for(kWaitSlice) == std::future_status::ready) {
            try {
                return answer.get();
            } catch (const std::future_error&) {
                return false;  // the thread ended while showing this toast
            }
        }
        // A token that can be stopped has no time limit here. One that cannot, such as a default
        // one, gives up after 2000 ms, about 40 slices of 50 ms.
        if (stopToken.stop_possible()) {
            if (stopToken.stop_requested()) return false;
        } else if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
    }
}

ToastService& ProcessToastService() {
    static ToastService service([] { return CreatePlatformToastKit(); }, [] { return CreateBalloonToastKit(); });
    return service;
}

void SetToastMainThread(std::thread::id id) noexcept { g_mainThread.store(id, std::memory_order_release); }

bool ShowToastIfEnabled(ToastService& service, bool enabled, std::u16string_view title, std::u16string_view message,
                        std::stop_token stopToken) {
    if (!enabled) {
        base::PrintSystemLine(base::LoadLocalizedString(base::StringId::ToastNotificationsDisabled));
        return false;
    }
    return service.QueueToast(std::u16string(title), std::u16string(message), std::move(stopToken));
}

bool ShowToastIfEnabled(std::u16string_view title, std::u16string_view message, std::stop_token stopToken) {
    const auto settings = CurrentScriptSettings();
    // Toasts count as enabled when there are no current settings.
    const bool enabled = !settings || settings->general.toast_notifications_enabled;
    return ShowToastIfEnabled(ProcessToastService(), enabled, title, message, std::move(stopToken));
}

}  // namespace vn::scripting
