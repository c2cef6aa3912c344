/*
 * Returns Windows' own thread id, which can recur after a thread ends.
 */
#include <windows.h>

#include "Scripting/Actions/RunThreadIdentity.h"

namespace vn::scripting {

std::uint32_t OsThreadId() noexcept { return ::GetCurrentThreadId(); }

}  // namespace vn::scripting
