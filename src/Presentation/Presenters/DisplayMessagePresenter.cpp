/*
 * Keeps one process-wide message id counter, created on first use, that threads can raise without
 * a lock.
 */
#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::app {

std::atomic<std::int32_t>& NextDisplayMessageId() {
    static std::atomic<std::int32_t> counter{0};
    return counter;
}

std::int32_t TakeDisplayMessageId() { return NextDisplayMessageId().fetch_add(1, std::memory_order_acq_rel) + 1; }

}  // namespace vn::app
