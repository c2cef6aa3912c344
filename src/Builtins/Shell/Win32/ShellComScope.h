#pragma once
// COM as a single-threaded apartment for one shell call; undone only when this scope's own
// initialisation succeeded (a thread already in a multithreaded apartment carries on without it).
#include <objbase.h>

namespace vn::scripting {

class ShellComScope {
public:
    ShellComScope() noexcept : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ShellComScope() {
        if (initialized_) ::CoUninitialize();
    }
    ShellComScope(const ShellComScope&) = delete;
    ShellComScope& operator=(const ShellComScope&) = delete;

private:
    bool initialized_;
};

}  // namespace vn::scripting
