#pragma once
// The active gesture profile, process-wide. The id is read and written under the mutex; the profile
// bit is written by the input side on the main thread each time it applies the profile and read
// without a lock by the hooks.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vn::app {

class ActiveGestureProfile {
public:
    static ActiveGestureProfile& Instance();

    void Set(std::string profileIdUtf8);
    std::string Id() const;  // a copy taken under the mutex; empty = no profile

    // Bit i for the i-th profile of the settings (the first 64 only); 0 for none.
    std::atomic<std::uint64_t> activeProfileBit{0};

private:
    mutable std::mutex mutex_;
    std::string id_;
};

}  // namespace vn::app
