/*
 * Hands the limit callback to the runner; Stop ignores its flag.
 */
#include "App/Shell/InputStandIn.h"

namespace vn::app {

InputStandIn::InputStandIn(std::function<void()> onLimitReached) {
    runner_.SetOnLimitReached(std::move(onLimitReached));
}

void InputStandIn::Stop(bool) { runner_.StopAll(std::chrono::milliseconds(500)); }

}  // namespace vn::app
