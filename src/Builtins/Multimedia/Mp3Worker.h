#pragma once
// MP3 playback through MCI on one worker thread shared by every run. A call posts a command and waits,
// within a limit and watching its run's stop token, for the command's outcome; the worker opens, plays
// and closes the one alias in the order the commands were posted, and pumps its thread's messages while
// it waits, because MCI's device windows live on that thread.
//
// The worker is owned by an Mp3Worker object, whose destructor stops it: stop is set under the mutex,
// the wake event signalled, and the thread given at most 2,000 ms to close the alias and end; it is
// joined when it did, else detached (it keeps the state it shares alive and ends when MCI lets it go).
// Thread: any; Post and the slot are safe from several run threads at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "Builtins/Multimedia/MciPlatform.h"

namespace vn::scripting {

enum class Mp3CommandKind : std::uint8_t { Play = 0, Stop = 1 };

struct Mp3Command {
    std::u16string path;  // empty for a stop command
    Mp3CommandKind kind = Mp3CommandKind::Play;
    std::promise<bool> outcome;  // fulfilled by the worker, or by Post when the worker refuses it
    // Set by a caller that gave up waiting: a play found cancelled is answered false, never played.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// The state shared by the owner and the worker thread (defined with the worker).
struct Mp3WorkerState;

class Mp3Worker {
public:
    // The longest an owner waits for the worker to end when it stops it.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    // A running worker; null, with nothing left behind, when its event or its thread cannot be made.
    static std::unique_ptr<Mp3Worker> Start(IMciPlatform& platform);
    ~Mp3Worker();
    Mp3Worker(const Mp3Worker&) = delete;
    Mp3Worker& operator=(const Mp3Worker&) = delete;

    // Queues the command and wakes the worker; false, with the command's promise fulfilled with false,
    // once the worker is stopping.
    bool Post(Mp3Command command);

private:
    Mp3Worker(std::shared_ptr<Mp3WorkerState> state, std::thread thread);

    std::shared_ptr<Mp3WorkerState> state_;
    std::thread thread_;
};

// Where the process keeps its one worker: started by the first play, retried on the next play when it
// could not start. The started flag is what MultimediaStopSound looks at before it posts anything.
class Mp3WorkerSlot {
public:
    explicit Mp3WorkerSlot(IMciPlatform& platform) : platform_(platform) {}
    ~Mp3WorkerSlot();
    Mp3WorkerSlot(const Mp3WorkerSlot&) = delete;
    Mp3WorkerSlot& operator=(const Mp3WorkerSlot&) = delete;

    // The worker, started now when there is none; null when it cannot be started.
    Mp3Worker* GetOrStart();
    // The worker when one was started, else null; starts nothing.
    Mp3Worker* IfStarted() const { return started_.load(std::memory_order_acquire); }

private:
    IMciPlatform& platform_;
    std::mutex mutex_;
    std::unique_ptr<Mp3Worker> worker_;
    std::atomic<Mp3Worker*> started_{nullptr};
};

// The process's worker slot on the platform's MCI; its destructor stops the worker at process exit.
Mp3WorkerSlot& GetMp3Worker();

// Waits for the outcome in slices of at most 10 ms: true once it is there, false at the limit or when
// stop is requested (then stopped is true).
bool WaitForMp3Result(std::future<bool>& future, std::chrono::milliseconds limit, const std::stop_token& stop,
                      bool& stopped);

// The builtins' MCI halves. A play waits at most 10,000 ms and marks its command cancelled when it
// gives up; a stop waits at most 5,000 ms and posts nothing when no worker was started.
inline constexpr std::chrono::milliseconds kMp3PlayWait{10'000};
inline constexpr std::chrono::milliseconds kMp3StopWait{5'000};
bool PlayMp3(Mp3WorkerSlot& slot, std::u16string_view path, const std::stop_token& stop);
bool StopMp3(Mp3WorkerSlot& slot, const std::stop_token& stop);

}  // namespace vn::scripting
