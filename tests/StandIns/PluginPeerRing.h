// The plugin's side of the host's plugin channel, over the bytes of the shared mapping: two byte rings
// of length-prefixed records and the message header. Written from the wire layout alone, with no code
// of the host's, so that the test plugin and the host's ring cases meet only on the bytes. Portable: the
// test plugin maps the real section, the native cases a plain buffer.
//
// Mapping: a 20-byte header (u32 layout version 1, ring A offset, ring A region size, ring B offset,
// ring B region size), then the two ring regions. A region is u32 write position, u32 read position and
// 65,536 data bytes. Ring A carries host to plugin, ring B plugin to host. A record is a u16 length and
// that many bytes; a writer without room for a record at the end of the data puts the u16 0xFFFF there
// (when two bytes are left) and starts the record at offset 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace vn::peer {

inline constexpr std::size_t kMappingSize = 131108;
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::uint32_t kLayoutVersion = 1;
inline constexpr std::uint32_t kRingCapacity = 65536;
inline constexpr std::uint32_t kRingRegionSize = 8 + kRingCapacity;
inline constexpr std::size_t kRingAOffset = 20;
inline constexpr std::size_t kRingAWritePos = 20;
inline constexpr std::size_t kRingAReadPos = 24;
inline constexpr std::size_t kRingAData = 28;
inline constexpr std::size_t kRingBOffset = 65564;
inline constexpr std::size_t kRingBWritePos = 65564;
inline constexpr std::size_t kRingBReadPos = 65568;
inline constexpr std::size_t kRingBData = 65572;
// One byte always stays free, so equal positions mean an empty ring: the longest record is 65,535 bytes.
inline constexpr std::uint32_t kMaxMessage = 65534;
inline constexpr std::uint16_t kWrapMarker = 0xFFFF;
inline constexpr std::size_t kMessageHeaderSize = 4;
inline constexpr std::uint8_t kMessageVersion = 2;

static_assert(kRingAOffset + kRingRegionSize == kRingBOffset);
static_assert(kRingBOffset + kRingRegionSize == kMappingSize);

struct PeerRing {
    std::uint8_t* data;
    std::uint32_t* writePos;
    std::uint32_t* readPos;
};

// The mapping must be 4-byte aligned (a mapped view is; a test buffer of u32 words is).
inline PeerRing RingA(std::uint8_t* mapping) {
    return {mapping + kRingAData, reinterpret_cast<std::uint32_t*>(mapping + kRingAWritePos),
            reinterpret_cast<std::uint32_t*>(mapping + kRingAReadPos)};
}

inline PeerRing RingB(std::uint8_t* mapping) {
    return {mapping + kRingBData, reinterpret_cast<std::uint32_t*>(mapping + kRingBWritePos),
            reinterpret_cast<std::uint32_t*>(mapping + kRingBReadPos)};
}

inline std::uint16_t LoadU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t LoadU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t LoadI32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(LoadU32(bytes)); }

inline void StoreU16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void AppendU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The header as the host lays it out; the host's side of a test uses it on its own buffer.
inline void WriteLayoutHeader(std::uint8_t* mapping) {
    StoreU32(mapping + 0, kLayoutVersion);
    StoreU32(mapping + 4, static_cast<std::uint32_t>(kRingAOffset));
    StoreU32(mapping + 8, kRingRegionSize);
    StoreU32(mapping + 12, static_cast<std::uint32_t>(kRingBOffset));
    StoreU32(mapping + 16, kRingRegionSize);
}

// The other side reads the record only after it sees the new write position, so the bytes go first
// and the position is published with release order.
inline bool PeerWrite(PeerRing ring, std::span<const std::uint8_t> message) {
    if (message.size() > kMaxMessage) return false;
    const std::uint32_t w = std::atomic_ref<std::uint32_t>(*ring.writePos).load(std::memory_order_relaxed);
    const std::uint32_t r = std::atomic_ref<std::uint32_t>(*ring.readPos).load(std::memory_order_acquire);
    if (w >= kRingCapacity || r >= kRingCapacity) return false;
    const auto n = static_cast<std::uint32_t>(message.size());
    const std::uint32_t used = (w - r + kRingCapacity) % kRingCapacity;
    const std::uint32_t free = kRingCapacity - used - 1;
    const std::uint32_t room = kRingCapacity - w;
    if (n + 2 > free) return false;
    std::uint32_t offset = w;
    if (room < n + 2) {
        // Wrapping spends the tail: the record must fit in what is free before the reader's position.
        if (free < room || n + 2 > free - room) return false;
        if (room >= 2) StoreU16(ring.data + w, kWrapMarker);
        offset = 0;
    }
    StoreU16(ring.data + offset, static_cast<std::uint16_t>(n));
    if (n > 0) std::memcpy(ring.data + offset + 2, message.data(), n);
    std::atomic_ref<std::uint32_t>(*ring.writePos).store((offset + n + 2) % kRingCapacity, std::memory_order_release);
    return true;
}

// A damaged record or read position cannot be stepped over safely: the reader drops everything written
// so far and goes on from the writer's position. A damaged write position is the writer's to mend.
inline std::optional<std::vector<std::uint8_t>> PeerRead(PeerRing ring) {
    const std::uint32_t w = std::atomic_ref<std::uint32_t>(*ring.writePos).load(std::memory_order_acquire);
    std::atomic_ref<std::uint32_t> readPos(*ring.readPos);
    const std::uint32_t r = readPos.load(std::memory_order_relaxed);
    if (r == w || w >= kRingCapacity) return std::nullopt;
    if (r >= kRingCapacity) {
        readPos.store(w, std::memory_order_release);
        return std::nullopt;
    }
    const std::uint32_t avail = (w - r + kRingCapacity) % kRingCapacity;
    const std::uint32_t room = kRingCapacity - r;
    std::uint32_t start = r;
    std::uint32_t skip = 0;
    if (room < 2 || LoadU16(ring.data + r) == kWrapMarker) {
        start = 0;
        skip = room;
    }
    if (skip + 2 > avail) {
        readPos.store(w, std::memory_order_release);
        return std::nullopt;
    }
    const std::uint32_t n = LoadU16(ring.data + start);
    if (n == kWrapMarker || skip + n + 2 > avail || start + n + 2 > kRingCapacity) {
        readPos.store(w, std::memory_order_release);
        return std::nullopt;
    }
    std::vector<std::uint8_t> message(ring.data + start + 2, ring.data + start + 2 + n);
    readPos.store((start + n + 2) % kRingCapacity, std::memory_order_release);
    return message;
}

// A message: u16 payload length, kind, version, then the payload.
inline std::vector<std::uint8_t> PeerMessage(std::uint8_t kind, std::span<const std::uint8_t> payload,
                                             std::uint8_t version = kMessageVersion) {
    std::vector<std::uint8_t> message;
    message.reserve(kMessageHeaderSize + payload.size());
    AppendU16(message, static_cast<std::uint16_t>(payload.size()));
    message.push_back(kind);
    message.push_back(version);
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

}  // namespace vn::peer
