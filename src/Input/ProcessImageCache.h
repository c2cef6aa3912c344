#pragma once
// A small cache of process image paths, the one window fact that needs a process handle. Shared by
// every thread that looks windows up (the hook procedures among them), so nobody ever waits for its
// lock: a lookup that finds it busy queries the process itself and stores nothing. 32 entries; the
// least recently used one makes room. Never invalidated: an entry is only replaced by a newer key, and
// a new group index starts with an empty cache.
//
// Thread: any.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "Input/WindowHandle.h"

namespace vn::input {

class IWindowFactsProvider;

struct ProcessImageKey {
    WindowHandle rootWindow = nullptr;
    std::uint32_t windowProcessId = 0;
    std::uint32_t hostedProcessId = 0;  // 0 for a window's own process

    bool operator==(const ProcessImageKey&) const = default;
};

class ProcessImageCache {
public:
    static constexpr std::size_t kEntries = 32;
    static constexpr std::size_t kMaxPathUnits = 260;

    // The image path of `processId` for `key` into `buffer` (at least kMaxPathUnits units): from the
    // cache when it holds the key, else from the provider (stored when the lock is free and the path has
    // 1 to 260 units). Returns the length; 0 when the process cannot be queried.
    std::size_t Resolve(const ProcessImageKey& key, std::uint32_t processId, const IWindowFactsProvider& provider,
                        std::span<char16_t> buffer);

    // For tests: holds the lock as another thread would.
    std::unique_lock<std::mutex> HoldLockForTest() { return std::unique_lock(mutex_); }
    bool Holds(const ProcessImageKey& key);

private:
    struct Entry {
        ProcessImageKey key;
        std::uint32_t lastUse = 0;
        std::uint16_t length = 0;  // 0: the entry is empty
        char16_t path[kMaxPathUnits];
    };
    std::size_t FindLocked(const ProcessImageKey& key) const;  // kEntries when absent

    std::mutex mutex_;
    std::uint32_t useCounter_ = 0;
    std::array<Entry, kEntries> entries_{};
};

}  // namespace vn::input
