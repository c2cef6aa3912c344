/*
 * Callers share one function-local flag, which starts out false.
 */
#include "Input/Presenters/GesturePresenters.h"

namespace vn::app {

std::atomic<bool>& BuiltInTrailActive() {
    static std::atomic<bool> active{false};
    return active;
}

}  // namespace vn::app
