/*
 * Keeps one password behind one mutex. The operations on the entry take the lock themselves, while
 * IsStale and ClearLocked expect it to be held, since locking the mutex twice would hang. Age is
 * measured from storedAt_, which Store sets and the end of the last hold renews.
 */
#include "Storage/Protection/PasswordCache.h"

namespace vn::config {

PasswordCache::PasswordCache(Clock clock) : clock_(std::move(clock)) {}

PasswordCache& PasswordCache::Instance() {
    static PasswordCache cache(PasswordCacheTickMilliseconds);
    return cache;
}

// With a lifetime of 60 seconds and an entry stored at 5000, it is stale from 65000 on.
bool PasswordCache::IsStale(std::uint64_t now) const {
    return lifetimeSeconds_ != 0 && now - storedAt_ >= static_cast<std::uint64_t>(lifetimeSeconds_) * 1000;
}

void PasswordCache::ClearLocked() {
    password_ = SecurePasswordBuffer{};
    storedAt_ = 0;
}

bool PasswordCache::TryGet(std::u16string& password) {
    std::lock_guard lock(mutex_);
    if (lifetimeSeconds_ == 0 || !HasEntry()) return false;
    if (holds_ == 0 && IsStale(clock_())) {
        ClearLocked();
        return false;
    }
    std::u16string revealed = password_.Reveal();
    if (revealed.empty()) return false;
    MoveText(password, revealed);
    return true;
}

void PasswordCache::Store(std::u16string_view password) {
    std::lock_guard lock(mutex_);
    if (lifetimeSeconds_ == 0 || password.empty()) {
        ClearLocked();
        return;
    }
    password_ = SecurePasswordBuffer(password);
    storedAt_ = password_.Empty() ? 0 : clock_();
}

void PasswordCache::Clear() {
    std::lock_guard lock(mutex_);
    ClearLocked();
}

void PasswordCache::SetLifetimeSeconds(std::uint32_t seconds) {
    std::lock_guard lock(mutex_);
    lifetimeSeconds_ = seconds;
    if (seconds == 0) ClearLocked();
}

void PasswordCache::BeginHold() {
    std::lock_guard lock(mutex_);
    // Judged before the count rises, so a new hold cannot revive an entry that has already
    // expired.
    if (holds_ == 0 && HasEntry() && IsStale(clock_())) ClearLocked();
    ++holds_;
}

void PasswordCache::EndHold() {
    std::lock_guard lock(mutex_);
    // A surplus EndHold is ignored; a negative count would spoil later holds.
    if (holds_ <= 0) return;
    if (--holds_ == 0 && HasEntry()) storedAt_ = clock_();
}

}  // namespace vn::config
