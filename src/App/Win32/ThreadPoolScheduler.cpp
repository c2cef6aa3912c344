#include "App/Win32/ThreadPoolScheduler.h"

#include <windows.h>

#include <atomic>
#include <memory>

namespace vn::app {
namespace {

// One work object on the default pool (no callback environment); submitting it again while a callback
// runs queues another callback, which finds the queue drained or drains what came in since.
class PoolDrainWork {
public:
    PoolDrainWork() : work_(::CreateThreadpoolWork(&PoolDrainWork::Callback, this, nullptr)) {}
    PoolDrainWork(const PoolDrainWork&) = delete;
    PoolDrainWork& operator=(const PoolDrainWork&) = delete;
    ~PoolDrainWork() {
        if (!work_) return;
        ::WaitForThreadpoolWorkCallbacks(work_, FALSE);
        ::CloseThreadpoolWork(work_);
    }

    bool Submit(ProtectedFileWriteQueue& queue) {
        if (!work_) return false;
        queue_.store(&queue);
        ::SubmitThreadpoolWork(work_);
        return true;
    }

private:
    // Thread: a pool thread.
    static void CALLBACK Callback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) noexcept {
        auto* self = static_cast<PoolDrainWork*>(context);
        if (ProtectedFileWriteQueue* queue = self->queue_.load()) queue->Drain();
    }

    PTP_WORK work_;
    std::atomic<ProtectedFileWriteQueue*> queue_{nullptr};
};

}  // namespace

ProtectedFileWriteQueue::Scheduler MakeThreadPoolScheduler() {
    auto work = std::make_shared<PoolDrainWork>();
    return [work](ProtectedFileWriteQueue& queue) { return work->Submit(queue); };
}

}  // namespace vn::app
