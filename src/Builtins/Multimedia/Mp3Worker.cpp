#include "Builtins/Multimedia/Mp3Worker.h"

#include <condition_variable>
#include <utility>

#include "Builtins/Multimedia/SoundFiles.h"

namespace vn::scripting {

struct Mp3WorkerState {
    explicit Mp3WorkerState(IMciPlatform& platform, std::unique_ptr<IWakeEvent> event)
        : platform(platform), wake(std::move(event)) {}

    IMciPlatform& platform;
    std::mutex mutex;                // guards queue and stop
    std::deque<Mp3Command> queue;    // oldest first
    bool stop = false;
    const std::unique_ptr<IWakeEvent> wake;

    // Set by the worker as its last act, so that an owner can wait for it with a limit.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
};

namespace {

// The MCI sequence of one play: the alias closed first (a sound still playing stops and frees its
// device), then opened on the file and played without waiting. The device stays open after the sound
// ends, until the next close.
bool OpenAndPlayMp3(IMciPlatform& platform, const Mp3Command& command) {
    platform.SendString(kMp3CloseCommand);
    if (platform.SendString(Mp3OpenCommand(command.path)) != 0) return false;
    return platform.SendString(kMp3PlayCommand) == 0;
}

void HandleCommands(Mp3WorkerState& state, std::deque<Mp3Command>& taken, bool stopping) {
    for (Mp3Command& command : taken) {
        bool outcome = false;
        if (command.kind == Mp3CommandKind::Stop) {
            state.platform.SendString(kMp3CloseCommand);
            outcome = true;
        } else if (!stopping && !command.cancelled->load(std::memory_order_acquire)) {
            outcome = OpenAndPlayMp3(state.platform, command);
        }
        command.outcome.set_value(outcome);
    }
}

// The worker thread's body. Nothing may leave it by an exception: under Wine a thread that dies so
// opens a debugger window that keeps the process from ending.
void Mp3WorkerMain(std::shared_ptr<Mp3WorkerState> state) noexcept {
    try {
        std::unique_ptr<IComApartment> apartment = state->platform.EnterApartment();
        for (;;) {
            state->wake->WaitWithMessages();
            state->platform.DispatchWaitingMessages();
            std::deque<Mp3Command> taken;
            bool stopping = false;
            {
                const std::lock_guard lock(state->mutex);
                taken.swap(state->queue);
                stopping = state->stop;
            }
            HandleCommands(*state, taken, stopping);
            if (stopping) break;
        }
        state->platform.SendString(kMp3CloseCommand);
        apartment.reset();
    } catch (...) {
        // Promises left unfulfilled are broken by their destruction: their callers read false.
    }
    {
        const std::lock_guard lock(state->endMutex);
        state->ended = true;
    }
    state->endSignal.notify_all();
}

}  // namespace

std::thread StartThreadOrNothing(std::function<void()> body) noexcept {
    try {
        return std::thread(std::move(body));
    } catch (...) {
        return std::thread();
    }
}

std::unique_ptr<Mp3Worker> Mp3Worker::Start(IMciPlatform& platform) {
    std::unique_ptr<IWakeEvent> event = platform.CreateWakeEvent();
    if (!event) return nullptr;
    auto state = std::make_shared<Mp3WorkerState>(platform, std::move(event));
    std::thread thread = platform.StartThread([state] { Mp3WorkerMain(state); });
    if (!thread.joinable()) return nullptr;
    return std::unique_ptr<Mp3Worker>(new Mp3Worker(std::move(state), std::move(thread)));
}

Mp3Worker::Mp3Worker(std::shared_ptr<Mp3WorkerState> state, std::thread thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

Mp3Worker::~Mp3Worker() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake->Signal();
    // Timed slices rather than one long wait: a wake-up lost under Wine costs at most a slice.
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    bool ended = false;
    {
        std::unique_lock lock(state_->endMutex);
        while (!state_->ended && std::chrono::steady_clock::now() < deadline)
            state_->endSignal.wait_for(lock, std::chrono::milliseconds(10));
        ended = state_->ended;
    }
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();  // it holds its own share of the state
    }
}

bool Mp3Worker::Post(Mp3Command command) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->stop) {
            command.outcome.set_value(false);
            return false;
        }
        state_->queue.push_back(std::move(command));
    }
    state_->wake->Signal();
    return true;
}

Mp3WorkerSlot::~Mp3WorkerSlot() {
    started_.store(nullptr, std::memory_order_release);
    worker_.reset();
}

Mp3Worker* Mp3WorkerSlot::GetOrStart() {
    const std::lock_guard lock(mutex_);
    if (!worker_) {
        worker_ = Mp3Worker::Start(platform_);
        started_.store(worker_.get(), std::memory_order_release);
    }
    return worker_.get();
}

Mp3WorkerSlot& GetMp3Worker() {
    static Mp3WorkerSlot slot(PlatformMciPlatform());
    return slot;
}

bool WaitForMp3Result(std::future<bool>& future, std::chrono::milliseconds limit, const std::stop_token& stop,
                      bool& stopped) {
    stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return true;
        if (stop.stop_requested()) {
            stopped = true;
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

namespace {

// The outcome of a command that arrived; a promise broken by a worker that failed reads false.
bool OutcomeOf(std::future<bool>& future) {
    try {
        return future.get();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool PlayMp3(Mp3WorkerSlot& slot, std::u16string_view path, const std::stop_token& stop) {
    if (!IsPlayableSoundPath(path)) return false;
    Mp3Worker* worker = slot.GetOrStart();
    if (worker == nullptr) return false;
    Mp3Command command;
    command.path.assign(path);
    command.kind = Mp3CommandKind::Play;
    std::shared_ptr<std::atomic<bool>> cancelled = command.cancelled;
    std::future<bool> outcome = command.outcome.get_future();
    if (!worker->Post(std::move(command))) return false;
    bool stopped = false;
    if (WaitForMp3Result(outcome, kMp3PlayWait, stop, stopped)) return OutcomeOf(outcome);
    cancelled->store(true, std::memory_order_release);
    return false;
}

bool StopMp3(Mp3WorkerSlot& slot, const std::stop_token& stop) {
    Mp3Worker* worker = slot.IfStarted();
    if (worker == nullptr) return true;
    Mp3Command command;
    command.kind = Mp3CommandKind::Stop;
    std::future<bool> outcome = command.outcome.get_future();
    // A worker that is stopping closes the alias itself.
    if (!worker->Post(std::move(command))) return true;
    bool stopped = false;
    if (WaitForMp3Result(outcome, kMp3StopWait, stop, stopped)) return OutcomeOf(outcome);
    return false;
}

}  // namespace vn::scripting
