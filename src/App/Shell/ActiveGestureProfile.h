#pragma once
// The active gesture profile, process-wide. The id is read and written under the mutex; each change
// of it moves the change count, by which the trigger lookups' per-thread copies know to copy the id
// again. The profile bit is written by the input side on the main thread each time it applies the
// profile and read without a lock by the hooks.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Input/ActiveProfile.h"

namespace vn::app {

class ActiveGestureProfile final : public input::IActiveProfileSource {
public:
    static ActiveGestureProfile& Instance();

    void Set(std::string profileIdUtf8);
    std::string Id() const;  // a copy taken under the mutex; empty = no profile

    std::uint64_t ChangeCount() const override { return changeCount_.load(std::memory_order_acquire); }
    std::string CopyId() const override { return Id(); }
    std::uint64_t ProfileBit() const override { return activeProfileBit.load(std::memory_order_relaxed); }

    // Bit i for the i-th profile of the settings (the first 64 only); 0 for none.
    std::atomic<std::uint64_t> activeProfileBit{0};

private:
    mutable std::mutex mutex_;
    std::string id_;
    std::atomic<std::uint64_t> changeCount_{0};
};

}  // namespace vn::app
