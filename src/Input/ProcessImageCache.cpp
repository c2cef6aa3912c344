/*
 * Looks up a path in a fixed table and falls back to the provider. Resolve tries the lock twice,
 * once to look and once to store, and queries the provider between the two with the lock released.
 * FindLocked relies on its caller to hold the lock.
 */
#include "Input/ProcessImageCache.h"

#include <algorithm>

#include "Input/WindowFactsProvider.h"

namespace vn::input {

std::size_t ProcessImageCache::FindLocked(const ProcessImageKey& key) const {
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Without the length test a default key would match an empty entry.
        if (entries_[i].length != 0 && entries_[i].key == key) return i;
    }
    return kEntries;
}

std::size_t ProcessImageCache::Resolve(const ProcessImageKey& key, std::uint32_t processId,
                                       const IWindowFactsProvider& provider, std::span<char16_t> buffer) {
    if (buffer.size() < kMaxPathUnits) return 0;
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            const std::size_t index = FindLocked(key);
            if (index != kEntries) {
                Entry& entry = entries_[index];
                std::copy_n(entry.path, entry.length, buffer.begin());
                entry.lastUse = ++useCounter_;
                return entry.length;
            }
        }
    }
    // Queried outside the lock: opening a process may take a while.
    const std::size_t length = provider.ReadProcessImagePath(processId, buffer.first(kMaxPathUnits));
    // A longer path would overrun the entry's array, so it counts as a failure; storing 0 would
    // mark the entry empty.
    if (length == 0 || length > kMaxPathUnits) return length > kMaxPathUnits ? 0 : length;

    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return length;  // busy: answer without storing
    // Searches again because another thread may have stored this key during the query; reusing its
    // entry keeps keys unique.
    std::size_t index = FindLocked(key);
    if (index == kEntries) {
        // The least recently used entry; empty entries have stamp 0 and go first, the first among equals.
        index = 0;
        for (std::size_t i = 1; i < kEntries; ++i) {
            if (entries_[i].lastUse < entries_[index].lastUse) index = i;
        }
    }
    Entry& entry = entries_[index];
    entry.key = key;
    std::copy_n(buffer.begin(), length, entry.path);
    entry.length = static_cast<std::uint16_t>(length);
    entry.lastUse = ++useCounter_;
    return length;
}

bool ProcessImageCache::Holds(const ProcessImageKey& key) {
    std::lock_guard lock(mutex_);
    return FindLocked(key) != kEntries;
}

}  // namespace vn::input
