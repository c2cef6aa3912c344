#pragma once
// Pairs a thread's CoInitializeEx with its CoUninitialize. Only a successful initialisation (S_OK, or
// S_FALSE when the apartment was already there) is undone; RPC_E_CHANGED_MODE (the thread already lives
// in another apartment, whose interfaces the caller then uses) is not, or the other apartment's owner
// would lose it. Move-only; declare it before the interfaces it serves so they are released first.
#include <objbase.h>

#include <utility>

namespace vn::base {

class ComUninitializeGuard {
public:
    explicit ComUninitializeGuard(HRESULT initResult) noexcept : result_(initResult) {}
    ComUninitializeGuard(ComUninitializeGuard&& other) noexcept : result_(std::exchange(other.result_, E_FAIL)) {}
    ComUninitializeGuard& operator=(ComUninitializeGuard&& other) noexcept {
        if (this != &other) {
            Release();
            result_ = std::exchange(other.result_, E_FAIL);
        }
        return *this;
    }
    ComUninitializeGuard(const ComUninitializeGuard&) = delete;
    ComUninitializeGuard& operator=(const ComUninitializeGuard&) = delete;
    ~ComUninitializeGuard() { Release(); }

    HRESULT Result() const noexcept { return result_; }

    // CoInitializeEx on the calling thread as a single-threaded apartment.
    static ComUninitializeGuard SingleThreaded() noexcept {
        return ComUninitializeGuard(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }

private:
    void Release() noexcept {
        if (SUCCEEDED(result_)) ::CoUninitialize();
        result_ = E_FAIL;
    }

    HRESULT result_;
};

}  // namespace vn::base
