#pragma once
// The two rings of a plugin channel inside its shared mapping: ring A carries the program's messages to
// the plugin, ring B the plugin's to the program. Each side writes one ring and reads the other; the
// other process can write anything into the mapping, so every position read from it is checked before use.
//
// Mapping layout (131,108 bytes, little-endian): a 20-byte header (layout version 1, ring A offset 20 and
// size 65,544, ring B offset 65,564 and size 65,544); each ring region is its write position, its read
// position and 65,536 data bytes. A record is a u16 length and that many message bytes and never wraps:
// the writer puts the marker 0xFFFF where a record does not fit before the end (when 2 bytes remain) and
// starts again at 0. One data byte always stays free, so a full ring differs from an empty one.
//
// Thread: ring A is written by one thread and ring B read by one thread (the channel's writer and reader).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vn::app {

inline constexpr std::uint32_t kRingCapacity = 65536;
inline constexpr std::uint32_t kRingRegionSize = 65544;
inline constexpr std::uint32_t kRingAOffset = 20;
inline constexpr std::uint32_t kRingBOffset = 65564;
inline constexpr std::size_t kChannelMappingSize = 131108;
inline constexpr std::uint32_t kChannelLayoutVersion = 1;
inline constexpr std::uint16_t kRingWrapMarker = 0xFFFF;
inline constexpr std::size_t kMaxRingMessage = 65534;  // the longest a length check lets through

// One ring inside the mapping.
struct RingView {
    std::uint8_t* data = nullptr;
    std::uint32_t capacity = kRingCapacity;
    std::uint32_t* writePosition = nullptr;
    std::uint32_t* readPosition = nullptr;
};

struct ChannelRings {
    RingView outgoing;  // ring A
    RingView incoming;  // ring B
};

// Zeroes the mapping, writes the header and gives both rings; none when the span is smaller than the
// layout or not aligned for its positions.
std::optional<ChannelRings> LayOutRings(std::span<std::uint8_t> mapping) noexcept;

enum class RingWriteOutcome : std::uint8_t {
    Written,
    TooLong,       // above 65,534 bytes
    BadPositions,  // a position at 65,536 or above
    NoRoom,        // the free space cannot take it now
};

// The writer side of ring A: places one record and then publishes the new write position (release).
// Never waits for room: a record that does not fit is not written.
RingWriteOutcome WriteRingRecord(RingView ring, std::span<const std::uint8_t> message) noexcept;

// The reader side of ring B: takes the next whole record, or none when the ring is empty or damaged. A
// damaged ring (a bad length, a record past the data, a read position out of range) loses everything
// pending: the read position moves to the write position and the channel stays usable.
std::optional<std::vector<std::uint8_t>> ReadRingMessage(RingView ring);

}  // namespace vn::app
