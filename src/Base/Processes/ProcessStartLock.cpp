#include "Base/Processes/ProcessStartLock.h"

namespace vn::base {

std::shared_mutex& ProcessStartLock() noexcept {
    static std::shared_mutex lock;
    return lock;
}

}  // namespace vn::base
