#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "StandIns/PluginPeerRing.h"

namespace vn::peer {
namespace {

// The whole mapping as the host lays it out, in u32 words for the positions' alignment.
struct Mapping {
    std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kMappingSize / 4);
    Mapping() { WriteLayoutHeader(bytes()); }
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    void Place(PeerRing ring, std::uint32_t position) { *ring.writePos = *ring.readPos = position; }
};

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

TEST(PluginPeerRing, RecordsSitWhereTheHostLooksAndComeBackInOrder) {
    Mapping mapping;
    std::uint8_t* m = mapping.bytes();
    EXPECT_EQ(LoadU32(m), 1u);
    EXPECT_EQ(LoadU32(m + 12), 65564u);
    const std::vector<std::uint8_t> first = PeerMessage(0x1F, Bytes(4, 1));
    ASSERT_TRUE(PeerWrite(RingB(m), first));
    EXPECT_EQ(LoadU32(m + 65564), 10u);
    EXPECT_EQ(LoadU16(m + 65572), 8u);
    EXPECT_EQ(LoadU16(m + 65574), 4u);
    EXPECT_EQ(m[65576], 0x1F);
    EXPECT_EQ(m[65577], 2);
    ASSERT_TRUE(PeerWrite(RingB(m), Bytes(0, 0)));
    ASSERT_TRUE(PeerWrite(RingA(m), Bytes(3, 9)));
    EXPECT_EQ(LoadU16(m + 28), 3u);
    EXPECT_EQ(LoadU32(m + 20), 5u);

    EXPECT_EQ(PeerRead(RingB(m)), first);
    EXPECT_EQ(PeerRead(RingB(m)), std::vector<std::uint8_t>{});
    EXPECT_EQ(PeerRead(RingB(m)), std::nullopt);
    EXPECT_EQ(LoadU32(m + 65568), 12u);
    EXPECT_EQ(PeerRead(RingA(m)), Bytes(3, 9));
}

TEST(PluginPeerRing, WrapsWithOrWithoutTheMarker) {
    const struct {
        std::uint32_t position;
        std::size_t size;
        bool atEnd;      // the record still fits before the end
        bool marker;     // 0xFFFF left at the old position
    } kCases[] = {
        {65535, 10, false, false},  // one byte left: no room for a marker
        {65534, 10, false, true},
        {65530, 10, false, true},
        {65524, 10, true, false},  // exactly fills the tail; the write position comes round to 0
        {65534, 0, true, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.position);
        Mapping mapping;
        const PeerRing ring = RingB(mapping.bytes());
        mapping.Place(ring, row.position);
        const std::vector<std::uint8_t> message = Bytes(row.size, 3);
        ASSERT_TRUE(PeerWrite(ring, message));
        const std::uint32_t offset = row.atEnd ? row.position : 0;
        EXPECT_EQ(*ring.writePos, (offset + row.size + 2) % kRingCapacity);
        EXPECT_EQ(LoadU16(ring.data + offset), row.size);
        if (row.position <= 65534) {
            EXPECT_EQ(LoadU16(ring.data + row.position) == kWrapMarker, row.marker);
        }
        EXPECT_EQ(PeerRead(ring), message);
        EXPECT_EQ(*ring.readPos, *ring.writePos);
    }
}

TEST(PluginPeerRing, TheLongestMessageFitsOnlyAnEmptyRingWithoutAWrap) {
    Mapping mapping;
    const PeerRing ring = RingB(mapping.bytes());
    EXPECT_FALSE(PeerWrite(ring, Bytes(65534, 0)));
    ASSERT_TRUE(PeerWrite(ring, Bytes(65533, 5)));
    EXPECT_EQ(*ring.writePos, 65535u);
    EXPECT_FALSE(PeerWrite(ring, Bytes(0, 0)));  // full: the last free byte stays free
    EXPECT_EQ(PeerRead(ring), Bytes(65533, 5));
    for (std::uint32_t position : {1u, 2u, 100u, 65535u}) {
        SCOPED_TRACE(position);
        mapping.Place(ring, position);
        EXPECT_FALSE(PeerWrite(ring, Bytes(65534, 0)));
        // From 2 on the record would have to wrap, and the tail and the head are not one span.
        EXPECT_EQ(PeerWrite(ring, Bytes(65533, 0)), position == 1);
    }
}

TEST(PluginPeerRing, DamagedPositionsAndRecordsAreDiscarded) {
    Mapping mapping;
    const PeerRing ring = RingA(mapping.bytes());
    *ring.writePos = 65536;
    EXPECT_FALSE(PeerWrite(ring, Bytes(1, 0)));
    EXPECT_EQ(PeerRead(ring), std::nullopt);
    EXPECT_EQ(*ring.writePos, 65536u);  // the writer's position is the writer's to mend
    EXPECT_EQ(*ring.readPos, 0u);

    *ring.writePos = 40;
    *ring.readPos = 0x80000000u;
    EXPECT_FALSE(PeerWrite(ring, Bytes(1, 0)));
    EXPECT_EQ(PeerRead(ring), std::nullopt);
    EXPECT_EQ(*ring.readPos, 40u);

    const struct {
        std::uint32_t read;
        std::uint32_t write;
        std::uint16_t length;  // at the read position (or at 0 past a marker)
        bool marker;
    } kCorrupt[] = {
        {0, 10, 9, false},          // longer than what was written
        {0, 10, kWrapMarker, false},
        {0, 1, 0, false},           // not even a length
        {65534, 4, 3, true},        // past the marker, longer than what was written
        {65535, 2, kWrapMarker, false},
    };
    for (const auto& row : kCorrupt) {
        SCOPED_TRACE(row.read);
        *ring.readPos = row.read;
        *ring.writePos = row.write;
        if (row.marker) StoreU16(ring.data + row.read, kWrapMarker);
        StoreU16(ring.data + (row.marker || row.read > 65534 ? 0 : row.read), row.length);
        EXPECT_EQ(PeerRead(ring), std::nullopt);
        EXPECT_EQ(*ring.readPos, row.write);
        EXPECT_TRUE(PeerWrite(ring, Bytes(2, 1)));  // and the ring works on from there
        EXPECT_EQ(PeerRead(ring), Bytes(2, 1));
    }
}

}  // namespace
}  // namespace vn::peer
