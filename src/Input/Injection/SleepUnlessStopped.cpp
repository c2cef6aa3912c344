/*
 * Sleeps in short slices and looks at the stop token before each one.
 */
#include "Input/Injection/SleepUnlessStopped.h"

#include <algorithm>
#include <thread>

namespace vn::scripting {

bool SleepUnlessStopped(std::chrono::milliseconds pause, const std::stop_token& stopToken) {
    constexpr std::chrono::milliseconds kSlice(50);
    std::chrono::milliseconds remaining = pause;
    while (remaining.count() > 0) {
        if (stopToken.stop_requested()) return false;
        // The last slice is only the rest: 120 ms becomes 50, 50 and 20.
        const auto slice = std::min(remaining, kSlice);
        std::this_thread::sleep_for(slice);
        remaining -= slice;
    }
    return true;
}

}  // namespace vn::scripting
