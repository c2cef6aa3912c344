#pragma once
// The one process-wide place that remembers the last working password for a while, so that saves, the
// console and the configuration window can open the protected files without asking again. The lifetime
// comes from password_cache_seconds (0 turns caching off and forgets the password). Expiry is lazy: an
// entry is judged when TryGet or BeginHold looks at it, and a stale one is wiped then. A hold (the
// console's window, the configuration window at work) keeps the entry from expiring; when the last hold
// ends the full lifetime starts again.
//
// Thread: any. The mutex is held for each whole operation and no other lock is taken under it (a leaf).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {

class PasswordCache {
public:
    // Milliseconds of a monotonic clock that never gives 0 once running (GetTickCount64 in the program).
    using Clock = std::function<std::uint64_t()>;
    static constexpr std::uint32_t kDefaultLifetimeSeconds = 60;

    explicit PasswordCache(Clock clock);
    PasswordCache(const PasswordCache&) = delete;
    PasswordCache& operator=(const PasswordCache&) = delete;

    static PasswordCache& Instance();

    // True with the password (the out text untouched otherwise). The caller wipes it.
    bool TryGet(std::u16string& password);
    // Caches a non-empty password when caching is on; otherwise forgets the entry.
    void Store(std::u16string_view password);
    // Forgets the entry (wiped).
    void Clear();
    void SetLifetimeSeconds(std::uint32_t seconds);
    void BeginHold();
    void EndHold();

private:
    bool HasEntry() const { return !password_.Empty(); }
    bool IsStale(std::uint64_t now) const;
    void ClearLocked();

    Clock clock_;
    std::mutex mutex_;
    SecurePasswordBuffer password_;
    std::int32_t holds_ = 0;
    std::uint32_t lifetimeSeconds_ = kDefaultLifetimeSeconds;
    std::uint64_t storedAt_ = 0;
};

// PasswordCache::Instance holds a password while it lives: this holds it on a hold for the scope.
class ScopedPasswordCacheHold {
public:
    explicit ScopedPasswordCacheHold(PasswordCache& cache) : cache_(cache) { cache_.BeginHold(); }
    ScopedPasswordCacheHold(const ScopedPasswordCacheHold&) = delete;
    ScopedPasswordCacheHold& operator=(const ScopedPasswordCacheHold&) = delete;
    ~ScopedPasswordCacheHold() { cache_.EndHold(); }

private:
    PasswordCache& cache_;
};

// The clock of the process-wide cache (GetTickCount64; a steady clock in the native build).
std::uint64_t PasswordCacheTickMilliseconds();

}  // namespace vn::config
