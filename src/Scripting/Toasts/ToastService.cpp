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

struct ToastService::State {
    explicit State(KitFactory factory) : kitFactory(std::move(factory)) {}
    const KitFactory kitFactory;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ToastRequest> queue;
    bool threadStarted = false;
};

namespace {

constexpr std::size_t kLogLineUnits = 511;

std::atomic<std::thread::id> g_mainThread{};

}  // namespace

std::u16string BuildAppUserModelId(std::u16string_view company, std::u16string_view product) {
    std::u16string id(company);
    id += u'.';
    id += product;
    return id;
}

void LogToastError(unsigned stringId, std::u16string_view englishDefault, const std::u16string* detail) {
    const std::u16string text = base::LoadLocalizedString(stringId, englishDefault);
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
        std::unique_ptr<IToastKit> kit = state->kitFactory ? state->kitFactory() : nullptr;
        bool initialized = false;
        if (kit) {
            kit->SetAppName(u"Vantrel");
            kit->SetAppUserModelId(BuildAppUserModelId(u"Vantrel", u"Core"));
            kit->SetShortcutPolicy(ToastShortcutPolicy::RequireCreate);
            int error = 0;
            initialized = kit->Initialize(error);
            if (!initialized) {
                const std::u16string detail = kit->ErrorText(error);
                LogToastError(368, base::EnglishText(base::StringId::ToastInitializeFailed), &detail);
            }
        }
        for (;;) {
            ToastRequest request;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return !state->queue.empty(); });
                request = std::move(state->queue.front());
                state->queue.pop_front();
            }
            bool shown = false;
            if (initialized) {
                int error = 0;
                const std::int64_t id =
                    kit->Show({request.title, request.message}, std::make_unique<NullToastHandler>(), error);
                shown = id >= 0;
                if (!shown) {
                    const std::u16string detail = kit->ErrorText(error);
                    LogToastError(785, base::EnglishText(base::StringId::ToastShowFailed), &detail);
                }
            }
            request.answer.set_value(shown);
        }
    } catch (...) {
        // A kit that throws must not take the process down: the thread ends and later requests time out.
    }
}

ToastService::ToastService(KitFactory kitFactory, ThreadStarter startThread)
    : state_(std::make_shared<State>(std::move(kitFactory))) {
    startThread_ = startThread;
}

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
        if (!state_->threadStarted) {
            state_->threadStarted = startThread_([state = state_] { ToastWorkerMain(state); });
            if (!state_->threadStarted) {
                const std::u16string detail = base::LoadLocalizedString(base::StringId::ToastThreadNotStarted);
                LogToastError(368, base::EnglishText(base::StringId::ToastInitializeFailed), &detail);
                return false;
            }
        }
        ToastRequest request{std::move(title), std::move(message), {}};
        answer = request.answer.get_future();
        state_->queue.push_back(std::move(request));
    }
    state_->wake.notify_one();
    // The main thread runs the input hooks: it never waits for the kit.
    if (std::this_thread::get_id() == g_mainThread.load(std::memory_order_acquire)) return false;
    const auto giveUp = std::chrono::steady_clock::now() + kLongestUnstoppableWait;
    for (;;) {
        if (answer.wait_for(kWaitSlice) == std::future_status::ready) return answer.get();
        if (stopToken.stop_possible()) {
            if (stopToken.stop_requested()) return false;
        } else if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
    }
}

ToastService& ProcessToastService() {
    static ToastService service([] { return CreatePlatformToastKit(); });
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
    const bool enabled = !settings || settings->general.toast_notifications_enabled;
    return ShowToastIfEnabled(ProcessToastService(), enabled, title, message, std::move(stopToken));
}

}  // namespace vn::scripting
