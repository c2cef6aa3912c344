#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "Plugins/Channel/PluginRing.h"
#include "StandIns/PluginPeerRing.h"

namespace vn::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole mapping as the host lays it out, in u32 words for the positions' alignment.
struct Mapping {
    // Must stay declared before rings, whose initialiser hands out pointers into this buffer;
    // resizing it later would leave them dangling. The 0xEE fill lets the layout test tell bytes
    // that were zeroed from bytes that were never written.
    std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kChannelMappingSize / 4, 0xEEEEEEEEu);
    ChannelRings rings;
    // The result is dereferenced unchecked: the span has exactly the required size and starts on a
    // word boundary, the two conditions the layout test sees refused when broken.
    Mapping() : rings(*LayOutRings(std::span(bytes(), kChannelMappingSize))) {}
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    peer::PeerRing PeerA() { return peer::RingA(bytes()); }
    peer::PeerRing PeerB() { return peer::RingB(bytes()); }
};

// Stores both positions as given, without a range check, so that the damaged-ring rows can plant
// values at or beyond the capacity.
void Place(RingView ring, std::uint32_t write, std::uint32_t read) {
    *ring.writePosition = write;
    *ring.readPosition = read;
}

// Goes byte by byte, low byte first, because a record may start at an odd position where a direct
// 16-bit load would be misaligned.
std::uint16_t LoadU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

void StoreU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Stepping by 7 modulo 256 repeats only after 256 bytes, so shifted or swapped data does not
// compare equal. Counting(5, 1) gives 1, 8, 15, 22, 29.
Bytes Counting(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Compares the host's layout with the peer's in two ways: the whole mapping word for word, then
// the addresses each side derives from it. Outgoing must be ring A and incoming ring B; swapping
// them would leave both sides reading their own writes.
TEST(PluginRing, TheLayoutIsTheOneThePluginExpects) {
    Mapping mapping;
    std::vector<std::uint32_t> expected(kChannelMappingSize / 4, 0);
    peer::WriteLayoutHeader(reinterpret_cast<std::uint8_t*>(expected.data()));
    EXPECT_EQ(mapping.words, expected);  // the header, and everything else zeroed
    EXPECT_EQ(mapping.rings.outgoing.data, mapping.PeerA().data);
    EXPECT_EQ(mapping.rings.outgoing.writePosition, mapping.PeerA().writePos);
    EXPECT_EQ(mapping.rings.outgoing.readPosition, mapping.PeerA().readPos);
    EXPECT_EQ(mapping.rings.incoming.data, mapping.PeerB().data);
    EXPECT_EQ(mapping.rings.incoming.writePosition, mapping.PeerB().writePos);
    EXPECT_EQ(mapping.rings.incoming.readPosition, mapping.PeerB().readPos);
    EXPECT_EQ(mapping.rings.incoming.capacity, kRingCapacity);

    // One byte short of the mapping size is already refused.
    EXPECT_FALSE(LayOutRings(std::span(mapping.bytes(), kChannelMappingSize - 1)));
    // The extra word keeps a full mapping's worth of bytes available after the one-byte shift
    // below, so misalignment is the only reason left to refuse.
    std::vector<std::uint32_t> larger(kChannelMappingSize / 4 + 1);
    EXPECT_FALSE(LayOutRings(std::span(reinterpret_cast<std::uint8_t*>(larger.data()) + 1, kChannelMappingSize)));
}

// Each row runs both ways: the host writing ring A for the plugin, and the plugin writing ring B for the
// host; the reader of the other side must find the record.
TEST(PluginRing, RecordSizesAndWrapsAtTheEndOfTheData) {
    // A record needs size + 2 bytes, and an empty ring offers 65535, since one byte stays free to
    // tell full from empty. So 65533 fits at position 0, and at 1, where the tail is exactly 65535
    // bytes. At 2 the tail is 65534, and giving it up leaves a single byte at the front. At 65524
    // the tail is 12 bytes: size 10 fills it, size 11 has to wrap.
    const struct {
        const char* what;
        std::uint32_t position;  // both positions: an empty ring
        std::size_t size;
        RingWriteOutcome outcome;
        std::optional<std::uint32_t> recordAt;  // when written
        bool marker;
    } kCases[] = {
        {"the longest record fills an empty ring but one byte", 0, 65533, RingWriteOutcome::Written, 0, false},
        {"and still fits after one byte", 1, 65533, RingWriteOutcome::Written, 1, false},
        {"but not once it has to wrap", 2, 65533, RingWriteOutcome::NoRoom, {}, false},
        {"65,534 never fits", 0, 65534, RingWriteOutcome::NoRoom, {}, false},
        {"65,534 never fits, anywhere", 32768, 65534, RingWriteOutcome::NoRoom, {}, false},
        {"above 65,534 is too long", 0, 65535, RingWriteOutcome::TooLong, {}, false},
        {"one byte left: no marker, record at 0", 65535, 10, RingWriteOutcome::Written, 0, false},
        {"two bytes left: marker, record at 0", 65534, 10, RingWriteOutcome::Written, 0, true},
        {"an empty record in the last two bytes", 65534, 0, RingWriteOutcome::Written, 65534, false},
        {"exactly the tail", 65524, 10, RingWriteOutcome::Written, 65524, false},
        {"one byte more than the tail", 65524, 11, RingWriteOutcome::Written, 0, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        const Bytes message = Counting(row.size, 3);
        for (const bool hostWrites : {true, false}) {
            Mapping mapping;
            const RingView ring = hostWrites ? mapping.rings.outgoing : mapping.rings.incoming;
            const peer::PeerRing peerRing = hostWrites ? mapping.PeerA() : mapping.PeerB();
            Place(ring, row.position, row.position);
            // A known fill makes an untouched byte recognisable, which the check on the last byte
            // relies on. It covers the data only, so the positions just placed survive.
            std::memset(ring.data, 0xEE, kRingCapacity);
            if (hostWrites) {
                EXPECT_EQ(WriteRingRecord(ring, message), row.outcome);
            } else {
                // The peer reports only success or failure, so NoRoom and TooLong both count as
                // false here.
                EXPECT_EQ(peer::PeerWrite(peerRing, message), row.outcome == RingWriteOutcome::Written);
            }
            // A refused write must leave the write position alone, otherwise the reader would take
            // stale bytes for a record. There is nothing to read back, so the row ends here.
            if (!row.recordAt) {
                EXPECT_EQ(*ring.writePosition, row.position);
                continue;
            }
            // The new position is taken modulo the capacity: a record of 10 at 65524 ends at 65536
            // and is stored as 0, while one of 10 wrapped to 0 leaves 12.
            EXPECT_EQ(*ring.writePosition, (*row.recordAt + row.size + 2) % kRingCapacity);
            EXPECT_EQ(LoadU16(ring.data + *row.recordAt), row.size);
            // Up to 65534 both bytes at the old position lie inside the data. They hold the marker
            // if the record wrapped, or the record's own length if it did not.
            if (row.position <= 65534) {
                EXPECT_EQ(LoadU16(ring.data + row.position) == kRingWrapMarker, row.marker);
            } else {
                EXPECT_EQ(ring.data[65535], 0xEE);  // no room for a marker: the byte stays as it was
            }
            // The side that did not write does the reading, so an encoding error shared by one
            // side's writer and reader cannot hide.
            const std::optional<Bytes> read = hostWrites ? peer::PeerRead(peerRing) : ReadRingMessage(ring);
            EXPECT_EQ(read, message);
            EXPECT_EQ(*ring.readPosition, *ring.writePosition);
        }
    }
}

// The peer may store any read position. For every one, with write positions near it and at the end of
// the data: the writer changes nothing but the bytes of its own record (and its marker), which lie in
// the free part, and a record it reports written is there for the reader.
TEST(PluginRing, TheWriterTouchesOnlyTheFreeSpaceForEveryReadPosition) {
    constexpr std::size_t kGuard = 64;
    // Guard bytes on both sides of the ring data catch writes that run off either end.
    std::vector<std::uint8_t> store(kGuard + kRingCapacity + kGuard, 0x5A);
    std::uint8_t* data = store.data() + kGuard;
    std::vector<std::uint8_t> reference(kRingCapacity);
    // The pattern differs between neighbouring positions, so a stray write of the constant message
    // byte changes what is there in nearly every case. The data is kept equal to this reference
    // between iterations.
    for (std::size_t i = 0; i < kRingCapacity; ++i) reference[i] = static_cast<std::uint8_t>(i * 131 + 17);
    std::memcpy(data, reference.data(), kRingCapacity);
    const std::vector<std::uint8_t> guard(kGuard, 0x5A);
    std::uint32_t write = 0;
    std::uint32_t read = 0;
    const RingView ring{data, kRingCapacity, &write, &read};
    // Shares the data and both position variables with the host's view, so whatever the writer
    // publishes is visible to the reader at once.
    const peer::PeerRing reader{data, &write, &read};

    // Lengths with no 0x5A byte, so that a record spilling into a guard shows.
    const std::size_t kSizes[] = {0, 1, 29, 700, 3000, 33000, 65533};
    const Bytes message(65533, 0xC3);
    std::size_t written = 0;
    for (std::uint32_t r = 0; r < kRingCapacity; ++r) {
        // The distances from r give an empty ring, one byte used, 137 used, a full ring, and a
        // ring with two free bytes that only an empty record fits. The fixed values put the write
        // position at 0 and at the last two bytes.
        const std::uint32_t kWrites[] = {r, (r + 1) % kRingCapacity, (r + 137) % kRingCapacity,
                                         (r + kRingCapacity - 1) % kRingCapacity, (r + kRingCapacity - 3) % kRingCapacity,
                                         0, 65534, 65535};
        for (std::size_t k = 0; k < std::size(kWrites); ++k) {
            const std::uint32_t w = kWrites[k];
            // Seven sizes against eight write positions: as r advances, each write position meets
            // each size, without a further nested loop.
            const std::size_t n = kSizes[(r + k) % std::size(kSizes)];
            write = w;
            read = r;
            const RingWriteOutcome outcome = WriteRingRecord(ring, std::span(message.data(), n));
            // The read position belongs to the reader; a writer that moved it would drop or repeat
            // records.
            ASSERT_EQ(read, r);
            const std::uint32_t after = write;
            // Adding the capacity before the modulo keeps the distance right when w is below r.
            // For r = 10 and w = 4, 65530 bytes are used and 5 are free.
            const std::uint32_t free = kRingCapacity - 1 - (w - r + kRingCapacity) % kRingCapacity;
            const std::uint32_t tail = kRingCapacity - w;
            const bool fitsAtW = n + 2 <= free && n + 2 <= tail;
            // The first comparison also protects the unsigned subtraction from going below zero.
            // For r = 100 and w = 65530, 105 bytes are free and the tail is 6, so the front has 99
            // and the largest record there is 97 bytes, ending just short of r.
            const bool fitsAt0 = free >= tail && n + 2 <= free - tail;  // the tail is given up
            if (outcome != RingWriteOutcome::Written) {
                ASSERT_EQ(after, w);
                ASSERT_FALSE(fitsAtW || fitsAt0) << "r " << r << " w " << w << " n " << n;
            } else {
                ++written;
                ASSERT_TRUE(fitsAtW || fitsAt0) << "r " << r << " w " << w << " n " << n;
                // What it took, the tail given up included, came out of the free space.
                ASSERT_LE((after - w + kRingCapacity) % kRingCapacity, free) << "r " << r << " w " << w << " n " << n;
            }
            // Changed bytes lie in [w, after), circularly; everything else is as it was.
            const bool wrapped = after < w || (after == w && outcome == RingWriteOutcome::Written);
            bool untouched = true;
            // After a refusal after equals w, so these two comparisons cover the whole ring and
            // prove that nothing was changed.
            if (!wrapped) {
                untouched = std::memcmp(data, reference.data(), w) == 0 &&
                            std::memcmp(data + after, reference.data() + after, kRingCapacity - after) == 0;
            } else {
                untouched = std::memcmp(data + after, reference.data() + after, w - after) == 0;
            }
            ASSERT_TRUE(untouched) << "r " << r << " w " << w << " n " << n;
            ASSERT_TRUE(std::memcmp(store.data(), guard.data(), kGuard) == 0 &&
                        std::memcmp(data + kRingCapacity, guard.data(), kGuard) == 0)
                << "r " << r << " w " << w << " n " << n;
            // Nothing was changed by a refusal, so there is nothing to restore before the next
            // iteration.
            if (outcome != RingWriteOutcome::Written) continue;
            // A reader that has taken everything before w finds the record.
            read = w;
            const std::optional<Bytes> got = peer::PeerRead(reader);
            ASSERT_TRUE(got && got->size() == n && read == after) << "r " << r << " w " << w << " n " << n;
            // Puts back only the bytes that may have changed, following the same split as the
            // check above. Skipping this would make the next comparison with the reference fail.
            if (!wrapped) {
                std::memcpy(data + w, reference.data() + w, after - w);
            } else {
                std::memcpy(data + w, reference.data() + w, kRingCapacity - w);
                std::memcpy(data, reference.data(), after);
            }
        }
    }
    // There are 65536 * 8 = 524288 attempts, so more than one in eight has to succeed.
    EXPECT_GT(written, kRingCapacity);  // the sweep is not all refusals
}

// A reader that meets nonsense gives up everything written so far by moving its position to the
// write position, and returns no message. If the write position itself is out of range there is
// nowhere to skip to, and the read position stays as it was.
TEST(PluginRing, ADamagedRingIsSkippedToTheWritePosition) {
    struct Store {
        std::uint32_t at;
        std::uint16_t value;
    };
    // Length 9 at 0 needs 11 bytes where 10 are written. Past the marker at 65534, length 3 needs
    // 5 where 4 are written. Length 50 at 65530 needs 52 and 106 are written, but only 6 lie
    // before the end and a record is never split. A second marker at 0 is refused too, so a reader
    // cannot be sent round the ring again.
    const struct {
        const char* what;
        std::uint32_t write, read;
        std::vector<Store> stores;
        std::uint32_t readAfter;
    } kCases[] = {
        {"write position at the end of the data", 65536, 0, {{0, 4}}, 0},
        {"write position far out", 0xFFFFFFFFu, 7, {{7, 0}}, 7},
        {"read position at the end of the data", 10, 65536, {{0, 4}}, 10},
        {"read position far out", 0, 0x80000000u, {}, 0},
        {"length 0xFFFF where a record is due", 10, 0, {{0, 0xFFFF}}, 10},
        {"length 0xFFFF past a marker", 40, 65530, {{65530, 0xFFFF}, {0, 0xFFFF}}, 40},
        {"a length running past the write position", 10, 0, {{0, 9}}, 10},
        {"past a marker, running past the write position", 4, 65534, {{65534, 0xFFFF}, {0, 3}}, 4},
        {"a record past the end of the data", 100, 65530, {{65530, 50}}, 100},
        {"one byte before the end and one after: no length", 1, 65535, {{0, 0}}, 1},
        {"one byte written: no length", 1, 0, {{0, 0}}, 1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Mapping mapping;
        const RingView ring = mapping.rings.incoming;
        for (const Store& store : row.stores) StoreU16(ring.data + store.at, store.value);
        Place(ring, row.write, row.read);
        EXPECT_EQ(ReadRingMessage(ring), std::nullopt);
        EXPECT_EQ(*ring.readPosition, row.readAfter);
        // The write position is the peer's, so the host leaves it alone even when it is out of
        // range.
        EXPECT_EQ(*ring.writePosition, row.write);
        // With the write position out of range the ring cannot be used further, so the recovery
        // check applies only to the other rows.
        if (row.write >= kRingCapacity) continue;
        // And the ring works on from there.
        ASSERT_TRUE(peer::PeerWrite(mapping.PeerB(), Counting(5, 1)));
        EXPECT_EQ(ReadRingMessage(ring), Counting(5, 1));
        EXPECT_EQ(ReadRingMessage(ring), std::nullopt);
    }

    // A record still arriving: its bytes are there but the write position is not yet published.
    Mapping mapping;
    const RingView ring = mapping.rings.incoming;
    Place(ring, 100, 100);
    StoreU16(ring.data + 100, 4);
    // Equal positions mean empty, whatever bytes lie there: the length planted at 100 must not be
    // looked at until the write position moves.
    EXPECT_EQ(ReadRingMessage(ring), std::nullopt);
    EXPECT_EQ(*ring.readPosition, 100u);
    *ring.writePosition = 106;
    // 106 is 100 plus the two length bytes plus 4. The body reads as zeros because the layout
    // zeroed the mapping.
    EXPECT_EQ(ReadRingMessage(ring), Bytes(4, 0));
}

// Both directions under a fixed seed: messages of random sizes, now and then a large one, written while
// the other side reads at random; each side gets every written message, in order and intact.
TEST(PluginRing, RandomTrafficRoundTripsBetweenHostAndPlugin) {
    // Each deque mirrors the unread records of one ring, so the expected result of a read is known
    // before it is made.
    Mapping mapping;
    // The seed fixes the whole run, and the counts checked at the end depend on it. Adding,
    // removing or reordering draws changes the traffic.
    std::mt19937 random(20240611);
    std::deque<Bytes> toPlugin;
    std::deque<Bytes> toHost;
    std::size_t sent = 0;
    std::size_t refusedWhenEmpty = 0;
    auto nextSize = [&] {
        // The remainder goes up to 65533, the longest record an empty ring can hold, so TooLong
        // does not arise here.
        if (random() % 40 == 0) return static_cast<std::size_t>(random() % 65534);
        return static_cast<std::size_t>(random() % 3001);
    };
    auto nextMessage = [&] {
        Bytes message(nextSize());
        for (std::uint8_t& byte : message) byte = static_cast<std::uint8_t>(random());
        return message;
    };
    // A fatal assertion inside a lambda only leaves the lambda, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    auto pluginReads = [&] {
        const std::optional<Bytes> got = peer::PeerRead(mapping.PeerA());
        ASSERT_EQ(got.has_value(), !toPlugin.empty());
        if (!got) return;
        ASSERT_EQ(*got, toPlugin.front());
        toPlugin.pop_front();
    };
    auto hostReads = [&] {
        const std::optional<Bytes> got = ReadRingMessage(mapping.rings.incoming);
        ASSERT_EQ(got.has_value(), !toHost.empty());
        if (!got) return;
        ASSERT_EQ(*got, toHost.front());
        toHost.pop_front();
    };
    for (int step = 0; step < 6000; ++step) {
        switch (random() % 4) {
        case 0: {
            Bytes message = nextMessage();
            RingWriteOutcome outcome;
            // On NoRoom the reader takes one message at a time until the write succeeds or the
            // ring is empty. That exercises the ring close to full, and the loop ends because each
            // read shortens the deque.
            while ((outcome = WriteRingRecord(mapping.rings.outgoing, message)) == RingWriteOutcome::NoRoom && !toPlugin.empty())
                ASSERT_NO_FATAL_FAILURE(pluginReads());
            if (outcome == RingWriteOutcome::Written) {
                toPlugin.push_back(std::move(message));
                ++sent;
            } else {
                // An empty ring takes any record up to half its size wherever its positions stand.
                ASSERT_GT(message.size(), 32765u);
                ++refusedWhenEmpty;
            }
            break;
        }
        case 1: {
            Bytes message = nextMessage();
            bool written;
            while (!(written = peer::PeerWrite(mapping.PeerB(), message)) && !toHost.empty())
                ASSERT_NO_FATAL_FAILURE(hostReads());
            if (written) {
                toHost.push_back(std::move(message));
                ++sent;
            } else {
                // The tightest case is an empty ring near its middle: at position 32768 the tail
                // takes up to 32766 bytes and the front up to 32765.
                ASSERT_GT(message.size(), 32765u);
                ++refusedWhenEmpty;
            }
            break;
        }
        case 2: ASSERT_NO_FATAL_FAILURE(pluginReads()); break;
        default: ASSERT_NO_FATAL_FAILURE(hostReads()); break;
        }
    }
    while (!toPlugin.empty()) ASSERT_NO_FATAL_FAILURE(pluginReads());
    while (!toHost.empty()) ASSERT_NO_FATAL_FAILURE(hostReads());
    // With both mirrors drained, a further message here would be one that nobody sent.
    EXPECT_EQ(peer::PeerRead(mapping.PeerA()), std::nullopt);
    EXPECT_EQ(ReadRingMessage(mapping.rings.incoming), std::nullopt);
    EXPECT_GT(sent, 2500u);
    EXPECT_LT(refusedWhenEmpty, 40u);
}

}  // namespace
}  // namespace vn::app
