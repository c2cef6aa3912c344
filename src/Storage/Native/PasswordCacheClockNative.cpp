/*
 * Turns the steady clock into milliseconds; the added one keeps the tick from being 0.
 */
#include <chrono>

#include "Storage/Protection/PasswordCache.h"

namespace vn::config {

std::uint64_t PasswordCacheTickMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + 1;
}

}  // namespace vn::config
