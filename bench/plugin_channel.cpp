// The plugin channel's cost per message, paid for every trail point sent to a renderer:
//   - ChannelSendGranted: a 16-byte message through the granted-bit gate into the queue and taken out
//     again by the writer with its version stamped (aim: under 2 µs).
//   - ChannelSendGrantedBatch: 256 sends, then 256 takes, as a writer that fell behind drains them.
//   - RingWriteRead16: one 16-byte record written into a ring and read back (aim: over a million a
//     second), wrapping round the ring as real traffic does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Channel/PluginRing.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace {

using namespace vn::app;

std::vector<std::uint8_t> Handshake(std::uint32_t requested) {
    std::vector<std::uint8_t> message(kHandshakeMessageSize, 0);
    message[0] = static_cast<std::uint8_t>(kHandshakeMessageSize - 4);
    message[2] = 0x01;
    message[3] = 2;
    message[4] = 1;
    message[6] = 2;
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(requested >> (8 * i));
    return message;
}

// 16 bytes under the trail's kind: a header and three 32-bit values.
std::vector<std::uint8_t> TrailPoint() {
    return PluginMessageWriter(vn::presentation::PresentationMessageType::TrailPoint).I32(640).I32(480).U32(123456).Finish();
}

// A core that negotiated version 2 with the trail, its reply already taken.
void Negotiate(PluginChannelCore& core, std::stop_token stop) {
    core.OnMessage(Handshake(0x7));
    while (core.TakeOutgoing(stop)) {
    }
}

void BM_ChannelSendGranted(benchmark::State& state) {
    PluginChannelCore core;
    std::stop_source stopped;
    stopped.request_stop();
    Negotiate(core, stopped.get_token());
    const std::vector<std::uint8_t> point = TrailPoint();
    const std::uint32_t trail = vn::presentation::Bit(vn::presentation::Capability::Trail);
    for (auto _ : state) {
        core.Send(trail, point);
        std::optional<std::vector<std::uint8_t>> taken = core.TakeOutgoing(stopped.get_token());
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelSendGranted);

void BM_ChannelSendGrantedBatch(benchmark::State& state) {
    PluginChannelCore core;
    std::stop_source stopped;
    stopped.request_stop();
    Negotiate(core, stopped.get_token());
    const std::vector<std::uint8_t> point = TrailPoint();
    const std::uint32_t trail = vn::presentation::Bit(vn::presentation::Capability::Trail);
    constexpr int kBatch = 256;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) core.Send(trail, point);
        for (int i = 0; i < kBatch; ++i) {
            std::optional<std::vector<std::uint8_t>> taken = core.TakeOutgoing(stopped.get_token());
            benchmark::DoNotOptimize(taken);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ChannelSendGrantedBatch);

void BM_RingWriteRead16(benchmark::State& state) {
    std::vector<std::uint32_t> words(kChannelMappingSize / 4);
    const ChannelRings rings =
        *LayOutRings(std::span(reinterpret_cast<std::uint8_t*>(words.data()), kChannelMappingSize));
    const std::vector<std::uint8_t> record = TrailPoint();
    for (auto _ : state) {
        if (WriteRingRecord(rings.incoming, record) != RingWriteOutcome::Written) state.SkipWithError("not written");
        std::optional<std::vector<std::uint8_t>> read = ReadRingMessage(rings.incoming);
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingWriteRead16);

}  // namespace
