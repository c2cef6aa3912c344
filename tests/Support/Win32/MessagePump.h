#pragma once
// In-process tests that drive windows of their own thread: dispatch the calls and messages waiting for
// this thread until ready() holds or the deadline passes (PumpUntil), or for a fixed time (PumpFor).
#include <windows.h>

#include <chrono>

namespace vn::testing {

template <typename Ready>
bool PumpUntil(Ready ready, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration);
}

}  // namespace vn::testing
