#include "App/Shell/ActiveGestureProfile.h"

namespace vn::app {

ActiveGestureProfile& ActiveGestureProfile::Instance() {
    static ActiveGestureProfile instance;
    return instance;
}

void ActiveGestureProfile::Set(std::string profileIdUtf8) {
    std::lock_guard lock(mutex_);
    id_ = std::move(profileIdUtf8);
}

std::string ActiveGestureProfile::Id() const {
    std::lock_guard lock(mutex_);
    return id_;
}

}  // namespace vn::app
