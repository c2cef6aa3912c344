// What a plugin can put into its ring of the shared mapping (any bytes, any write and read positions)
// read by the host's ring reader and handed to the channel core, whose answers are written into the
// other ring: no read or write outside the mapping's rings, every read either takes one whole record or
// leaves the read position at the write position, and the answers never reach into the plugin's ring.
// Input: u32 write position, u32 read position, u16 offset of the bytes in the data, a control byte
// (bit 0: write position as given, else modulo the capacity; bit 1: the same for the read position;
// bits 2-3: the handshake the core was given before; bit 4: positions of the host's ring as given too),
// then the ring bytes (the rest of the ring holds 0xFF).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Channel/PluginRing.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace {

using namespace vn::app;

std::uint32_t Load32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::vector<std::uint8_t> Handshake(std::uint16_t lowest, std::uint16_t highest, std::uint32_t requested) {
    std::vector<std::uint8_t> message(kHandshakeMessageSize, 0);
    message[0] = static_cast<std::uint8_t>(kHandshakeMessageSize - 4);
    message[2] = 0x01;
    message[3] = 2;
    message[4] = static_cast<std::uint8_t>(lowest);
    message[6] = static_cast<std::uint8_t>(highest);
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(requested >> (8 * i));
    return message;
}

// The mapping in u32 words, as a mapped view is aligned.
std::vector<std::uint32_t>& Mapping() {
    static std::vector<std::uint32_t> words(kChannelMappingSize / 4);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return 0;
    const std::uint8_t control = data[10];
    std::uint8_t* mapping = reinterpret_cast<std::uint8_t*>(Mapping().data());
    const std::optional<ChannelRings> rings = LayOutRings(std::span(mapping, kChannelMappingSize));
    if (!rings) std::abort();
    const RingView incoming = rings->incoming;
    const RingView outgoing = rings->outgoing;
    const std::uint32_t write = (control & 1) ? Load32(data) : Load32(data) % kRingCapacity;
    const std::uint32_t read = (control & 2) ? Load32(data + 4) : Load32(data + 4) % kRingCapacity;
    const std::size_t offset = static_cast<std::size_t>(data[8] | data[9] << 8);
    // Bytes the input does not give read as a marker: a long run of zeros would be thousands of empty
    // records, each a read that tells nothing new.
    std::memset(incoming.data, 0xFF, kRingCapacity);
    for (std::size_t i = 11; i < size; ++i) incoming.data[(offset + i - 11) % kRingCapacity] = data[i];
    *incoming.writePosition = write;
    *incoming.readPosition = read;
    // The plugin also owns the read position of the host's ring.
    *outgoing.writePosition = (control & 16) ? write : write % kRingCapacity;
    *outgoing.readPosition = (control & 16) ? read : read % kRingCapacity;

    PluginChannelCore core;
    std::size_t touched = 0;
    core.SetMessageHandler([&](std::uint8_t kind, std::span<const std::uint8_t> payload) {
        if (core.NegotiatedVersion() == 0) std::abort();
        touched += kind;
        for (const std::uint8_t byte : payload) touched += byte;
    });
    switch ((control >> 2) & 3) {
    case 1: core.OnMessage(Handshake(1, 1, 0x1FF)); break;
    case 2: core.OnMessage(Handshake(1, 2, 0xDFF)); break;
    case 3: core.OnMessage(Handshake(2, 2, 0)); break;
    default: break;
    }

    // Each record takes at least its two length bytes, so the ring empties in at most 32,768 reads.
    std::size_t reads = 0;
    while (true) {
        const std::uint32_t before = *incoming.readPosition;
        const std::optional<std::vector<std::uint8_t>> message = ReadRingMessage(incoming);
        const std::uint32_t after = *incoming.readPosition;
        if (*incoming.writePosition != write) std::abort();
        if (!message) {
            if (write < kRingCapacity ? after != write : after != before) std::abort();
            break;
        }
        if (message->size() > kMaxRingMessage - 1 || after >= kRingCapacity || after == before) std::abort();
        if (++reads > 32768) std::abort();
        core.OnMessage(*message);
    }

    // The answers go into the host's ring; the plugin's ring and the header stay as they were.
    std::vector<std::uint8_t> plugins(mapping + kRingBOffset, mapping + kChannelMappingSize);
    std::vector<std::uint8_t> header(mapping, mapping + kRingAOffset);
    std::stop_source stopped;
    stopped.request_stop();
    std::size_t written = 0;
    const std::uint16_t version = core.NegotiatedVersion();
    while (const std::optional<std::vector<std::uint8_t>> answer = core.TakeOutgoing(stopped.get_token())) {
        if (answer->size() != kHandshakeReplyMessageSize || (*answer)[2] != 0x02) std::abort();
        if (version != 0 && (*answer)[3] != version) std::abort();
        if (written++ < 8) WriteRingRecord(outgoing, *answer);
    }
    if (std::memcmp(plugins.data(), mapping + kRingBOffset, plugins.size()) != 0) std::abort();
    if (std::memcmp(header.data(), mapping, header.size()) != 0) std::abort();
    if (touched == 0xFFFFFFFFFFFFFFFFull) std::abort();  // keeps the handler's reads
    return 0;
}
