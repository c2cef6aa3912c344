/*
 * Keeps payloads in a map behind one mutex until their message is handled. A put files the payload
 * with its message id and type tag under a fresh token. A take needs token, message id and tag to
 * match and erases the entry, so a token works once. Discard needs the token alone, and the bulk
 * take goes by message id and tag without one.
 */
#include "App/Shell/PayloadTable.h"

#include <random>

namespace vn::app {
namespace {

// The splitmix64 finaliser: a bijection on 64-bit values, so distinct counters give distinct tokens.
std::uint64_t Mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t RandomKey() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

PayloadTable::PayloadTable() : PayloadTable(RandomKey()) {}

PayloadTable::PayloadTable(std::uint64_t key) : key_(key) {}

PayloadTable::Token PayloadTable::PutErased(std::uint32_t messageId, const void* typeTag,
                                            std::shared_ptr<void> payload) {
    if (!payload) return kNoToken;
    std::lock_guard lock(mutex_);
    // A refused payload is still held by the parameter, which is destroyed after the lock is
    // released.
    if (entries_.size() >= kCapacity) return kNoToken;
    Token token;
    // Mix maps only 0 to 0, so the reserved token comes up just when the counter equals the key.
    // With key 5, counter 5 gives 0 and the loop goes on to 6.
    do {
        token = Mix(key_ ^ ++counter_);
    } while (token == kNoToken);
    entries_.emplace(token, Entry{messageId, typeTag, std::move(payload)});
    return token;
}

std::shared_ptr<void> PayloadTable::TakeErased(std::uint32_t messageId, const void* typeTag, Token token) {
    std::shared_ptr<void> payload;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(token);
        if (found == entries_.end() || found->second.messageId != messageId || found->second.typeTag != typeTag)
            return nullptr;
        payload = std::move(found->second.payload);
        entries_.erase(found);
    }
    return payload;
}

std::vector<std::shared_ptr<void>> PayloadTable::TakeAllErased(std::uint32_t messageId, const void* typeTag) {
    std::vector<std::shared_ptr<void>> taken;
    std::lock_guard lock(mutex_);
    // The map has no defined order, so the payloads do not come back in the order they were put.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.messageId == messageId && entry->second.typeTag == typeTag) {
            taken.push_back(std::move(entry->second.payload));
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
    return taken;
}

bool PayloadTable::Discard(Token token) {
    std::shared_ptr<void> released;  // destroyed outside the lock: a payload's destructor may post again
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(token);
    if (found == entries_.end()) return false;
    released = std::move(found->second.payload);
    entries_.erase(found);
    return true;
}

std::size_t PayloadTable::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vn::app
