/*
 * Sorts Win32 error codes into "nothing there" and everything else, and holds the one process-wide
 * staged fault, which a ScopedFileFault sets and its destructor clears.
 */
#include <atomic>

#include "Builtins/File/FileOperations.h"

namespace vn::scripting {
namespace {

std::atomic<FileFault> g_fault{FileFault::None};

constexpr std::uint32_t kNotFoundErrors[] = {
    2,    // ERROR_FILE_NOT_FOUND
    3,    // ERROR_PATH_NOT_FOUND
    53,   // ERROR_BAD_NETPATH
    64,   // ERROR_NETNAME_DELETED
    123,  // ERROR_INVALID_NAME
    161,  // ERROR_BAD_PATHNAME
    267,  // ERROR_DIRECTORY
};

}  // namespace

bool IsNotFoundError(std::uint32_t win32Error) {
    for (const std::uint32_t code : kNotFoundErrors) {
        if (code == win32Error) return true;
    }
    return false;
}

FileFault ActiveFileFault() { return g_fault.load(std::memory_order_relaxed); }
ScopedFileFault::ScopedFileFault(FileFault fault) { g_fault.store(fault); }
// Stores None, not the earlier value: an inner scope would end the outer one's fault too, so use
// one at a time.
ScopedFileFault::~ScopedFileFault() { g_fault.store(FileFault::None); }

}  // namespace vn::scripting
