// Threads numbered from 1 in the order they first ask: unique for the process's life, as Windows ids are
// among the threads alive together.
#include <atomic>

#include "Scripting/Actions/RunThreadIdentity.h"

namespace vn::scripting {

std::uint32_t OsThreadId() noexcept {
    static std::atomic<std::uint32_t> next{1};
    thread_local const std::uint32_t id = next.fetch_add(1);
    return id;
}

}  // namespace vn::scripting
