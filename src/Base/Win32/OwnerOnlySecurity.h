#pragma once
// Named kernel objects that only this user, at this program's integrity level or above, may open, and
// that must be new: a name someone else already holds is refused, never shared. The plugin channels and
// the configuration window's control channel make their objects with these.
// Thread: any.
#include <windows.h>

#include <cstddef>

#include "Base/Win32/UniqueHandle.h"

namespace vn::base {

struct LocalMemoryTraits {
    using Handle = PSECURITY_DESCRIPTOR;
    static PSECURITY_DESCRIPTOR Invalid() noexcept { return nullptr; }
    static void Close(PSECURITY_DESCRIPTOR memory) noexcept { ::LocalFree(memory); }
};

// A self-relative descriptor (freed with LocalFree when the owner goes) and 0, or no descriptor and the
// Windows error that stopped it.
struct OwnerOnlySecurity {
    Unique<LocalMemoryTraits> descriptor;
    DWORD error = 0;
};

OwnerOnlySecurity CreateOwnerOnlySecurity();

// A page-file mapping of that size, or null with ERROR_ALREADY_EXISTS when the name existed already.
HANDLE CreateNewFileMapping(SECURITY_ATTRIBUTES* attributes, std::size_t size, const wchar_t* name);
// An auto-reset event, initially clear, or null with ERROR_ALREADY_EXISTS when the name existed already.
HANDLE CreateNewEvent(SECURITY_ATTRIBUTES* attributes, const wchar_t* name);

}  // namespace vn::base
