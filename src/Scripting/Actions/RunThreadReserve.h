#pragma once
// Run threads made ahead of the runs that take them. Making a thread costs about a millisecond under
// Wine, which a run started by a key press would otherwise add to the user's wait for its first output.
// The reserve keeps one thread waiting and hands it the next run's work; the run's thread makes its own
// successor once its work is done, so that no thread waits for the making: not the run, and not the
// starting thread (the main thread, which also answers the low-level hooks that every injected key
// passes through). Each thread serves exactly one run and ends with it, so no thread state of one run
// (thread-locals, COM, the thread's locale) reaches another, as with a thread made per run.
//
// Thread: any. The waiting thread ends when the reserve is destroyed; a run thread that ends later makes
// no successor.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vn::scripting {

class RunThreadReserve {
public:
    using Work = std::function<void(std::stop_token)>;

    RunThreadReserve();
    ~RunThreadReserve();
    RunThreadReserve(const RunThreadReserve&) = delete;
    RunThreadReserve& operator=(const RunThreadReserve&) = delete;

    // Makes a thread to wait for the next run, when none is waiting.
    void Prepare();
    // A thread running `work` with the thread's own stop token (the returned jthread's): the waiting one
    // when there is one, else one made now. Throws std::system_error as std::jthread does when no thread
    // can be made for the work; a successor that cannot be made is simply not there for the next run.
    std::jthread Start(Work work);

    // Whether a thread is waiting (for tests).
    bool HasWaitingThread() const;

private:
    struct Handover;
    struct State;
    static void Serve(std::stop_token stop, std::shared_ptr<State> state, std::shared_ptr<Handover> handover);
    static void Replenish(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace vn::scripting
