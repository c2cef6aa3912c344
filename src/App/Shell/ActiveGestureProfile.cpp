/*
 * Replaces and copies the profile id under one mutex, and counts every replacement, even by an
 * equal id, so readers can tell when a copy is stale.
 */
#include "App/Shell/ActiveGestureProfile.h"

namespace vn::app {

ActiveGestureProfile& ActiveGestureProfile::Instance() {
    static ActiveGestureProfile instance;
    return instance;
}

void ActiveGestureProfile::Set(std::string profileIdUtf8) {
    std::lock_guard lock(mutex_);
    id_ = std::move(profileIdUtf8);
    changeCount_.fetch_add(1, std::memory_order_release);
}

std::string ActiveGestureProfile::Id() const {
    std::lock_guard lock(mutex_);
    return id_;
}

}  // namespace vn::app
