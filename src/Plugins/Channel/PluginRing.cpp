/*
 * Moves length-prefixed records through the rings of a shared mapping. The layout step zeroes the
 * mapping and gives views of both rings; the writer then copies a record in and publishes a new
 * write position, and the reader copies it out and publishes a new read position. Each release
 * store pairs with an acquire load on the other side, so bytes are complete before they are read
 * and copied out before they are overwritten.
 */
#include "Plugins/Channel/PluginRing.h"

#include <atomic>
#include <cstring>

namespace vn::app {
namespace {

void StoreU32(std::uint8_t* at, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void StoreU16(std::uint8_t* at, std::uint16_t value) noexcept {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t LoadU16(const std::uint8_t* at) noexcept { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

// The other process may store any value at any time: each position is read once, through an atomic
// reference, into a local that every later check and use sees.
std::uint32_t Load(std::uint32_t* cell, std::memory_order order) noexcept {
    return std::atomic_ref<std::uint32_t>(*cell).load(order);
}

void Store(std::uint32_t* cell, std::uint32_t value, std::memory_order order) noexcept {
    std::atomic_ref<std::uint32_t>(*cell).store(value, order);
}

// The region starts with the write position, then the read position at +4 and the data at +8. Ring
// A's data thus begins at 28 and ends at 65,564, where ring B starts.
RingView RegionAt(std::uint8_t* mapping, std::uint32_t offset) noexcept {
    return RingView{mapping + offset + 8, kRingCapacity, reinterpret_cast<std::uint32_t*>(mapping + offset),
                    reinterpret_cast<std::uint32_t*>(mapping + offset + 4)};
}

}  // namespace

std::optional<ChannelRings> LayOutRings(std::span<std::uint8_t> mapping) noexcept {
    if (mapping.size() < kChannelMappingSize) return std::nullopt;
    if (reinterpret_cast<std::uintptr_t>(mapping.data()) % alignof(std::uint32_t) != 0) return std::nullopt;
    // Clears both positions of each ring, which makes them empty. Doing this on a channel in use
    // would lose its pending records.
    std::memset(mapping.data(), 0, kChannelMappingSize);
    std::uint8_t* base = mapping.data();
    StoreU32(base + 0, kChannelLayoutVersion);
    StoreU32(base + 4, kRingAOffset);
    StoreU32(base + 8, kRingRegionSize);
    StoreU32(base + 12, kRingBOffset);
    StoreU32(base + 16, kRingRegionSize);
    return ChannelRings{RegionAt(base, kRingAOffset), RegionAt(base, kRingBOffset)};
}

RingWriteOutcome WriteRingRecord(RingView ring, std::span<const std::uint8_t> message) noexcept {
    const std::size_t n = message.size();
    if (n > kMaxRingMessage) return RingWriteOutcome::TooLong;
    // Relaxed is enough for the position this side stores itself; the other side's position needs
    // the acquire.
    const std::uint32_t w = Load(ring.writePosition, std::memory_order_relaxed);
    const std::uint32_t r = Load(ring.readPosition, std::memory_order_acquire);
    if (w >= ring.capacity || r >= ring.capacity) return RingWriteOutcome::BadPositions;
    // Adding the capacity keeps the unsigned difference right after a wrap: w = 10 and r = 65,530
    // give 16 bytes used and 65,519 free.
    const std::size_t used = (w - r + ring.capacity) % ring.capacity;
    const std::size_t free = ring.capacity - used - 1;
    const std::size_t room = ring.capacity - w;
    const std::size_t record = n + 2;
    if (record > free) return RingWriteOutcome::NoRoom;
    std::uint32_t offset = w;
    if (room < record) {
        // Placed at 0 it must still end before the read position: the space past w counts as used.
        if (free < room || record > free - room) return RingWriteOutcome::NoRoom;
        if (room >= 2) StoreU16(ring.data + w, kRingWrapMarker);
        offset = 0;
    }
    // With w = 65,530, r = 100 and a 10-byte message, room is 6 and the record 12: the marker goes
    // to 65,530, the record to 0, and the new write position is 12.
    StoreU16(ring.data + offset, static_cast<std::uint16_t>(n));
    if (n != 0) std::memcpy(ring.data + offset + 2, message.data(), n);
    // The modulo turns a record ending exactly at 65,536 into position 0, since 65,536 itself
    // would be rejected as out of range.
    Store(ring.writePosition, static_cast<std::uint32_t>((offset + record) % ring.capacity), std::memory_order_release);
    return RingWriteOutcome::Written;
}

std::optional<std::vector<std::uint8_t>> ReadRingMessage(RingView ring) {
    const std::uint32_t w = Load(ring.writePosition, std::memory_order_acquire);
    const std::uint32_t r = Load(ring.readPosition, std::memory_order_relaxed);
    if (r == w) return std::nullopt;
    // An out-of-range write position gives no place to move the read position to, so nothing is
    // changed.
    if (w >= ring.capacity) return std::nullopt;
    auto discardPending = [&] {
        Store(ring.readPosition, w, std::memory_order_release);
        return std::nullopt;
    };
    if (r >= ring.capacity) return discardPending();
    const std::size_t avail = (w - r + ring.capacity) % ring.capacity;
    const std::size_t room = ring.capacity - r;
    std::size_t start = r;
    std::size_t skip = 0;
    // With one byte left there was no space for a marker, so the end is skipped without reading
    // it.
    if (room < 2 || LoadU16(ring.data + r) == kRingWrapMarker) {
        start = 0;
        skip = room;
    }
    if (skip + 2 > avail) return discardPending();
    // Read into one local that the checks, the copy and the new position share. A length of 0 is
    // valid and returns an empty message, which differs from none.
    const std::size_t n = LoadU16(ring.data + start);
    if (n == kRingWrapMarker || skip + n + 2 > avail || start + n + 2 > ring.capacity) return discardPending();
    std::vector<std::uint8_t> message(ring.data + start + 2, ring.data + start + 2 + n);
    Store(ring.readPosition, static_cast<std::uint32_t>((start + n + 2) % ring.capacity), std::memory_order_release);
    return message;
}

}  // namespace vn::app
