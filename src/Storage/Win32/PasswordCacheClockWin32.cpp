/*
 * Supplies milliseconds since system start, unaffected by changes to the wall clock.
 */
#include <windows.h>

#include "Storage/Protection/PasswordCache.h"

namespace vn::config {

std::uint64_t PasswordCacheTickMilliseconds() { return ::GetTickCount64(); }

}  // namespace vn::config
