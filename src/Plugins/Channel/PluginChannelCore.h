#pragma once
// The platform-free half of one plugin channel: the outgoing queue with its send gates, the negotiated
// version and capabilities, the handshake answered on the reader thread and the receive gate in front of
// the owner's message handler. The Windows channel owns the kernel objects and the two threads and calls
// in here for every message.
//
// Thread: senders on any thread; OnMessage on the reader thread only; TakeOutgoing on the writer thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vn::app {

// (kind, payload after the header) of each admitted message, on the reader thread.
using ChannelMessageHandler = std::function<void(std::uint8_t kind, std::span<const std::uint8_t> payload)>;
// (old, new) granted bits after a later handshake changed them, on the reader thread.
using CapabilityChangeCallback = std::function<void(std::uint32_t oldBits, std::uint32_t newBits)>;

// A queue that takes more than this is dropped from, as a full ring drops: a plugin that stops reading
// must not let a flood of requests grow the program without end.
inline constexpr std::size_t kMaxQueuedBytes = 4u << 20;

class PluginChannelCore {
public:
    // Set before the channel opens; the reader thread calls them.
    void SetMessageHandler(ChannelMessageHandler handler) { handler_ = std::move(handler); }
    void SetCapabilityChangeCallback(CapabilityChangeCallback callback) { capabilityChange_ = std::move(callback); }

    std::uint16_t NegotiatedVersion() const noexcept { return version_.load(std::memory_order_acquire); }
    std::uint32_t AcceptedCapabilities() const noexcept { return capabilities_.load(std::memory_order_acquire); }

    // Queued when the bit is granted, else dropped (no version test).
    void Send(std::uint32_t bit, std::vector<std::uint8_t> message);
    // Queued only with version 2 and the bit; whether it was.
    bool SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message);
    // Queued whatever was negotiated (the handshake reply and the lifecycle messages).
    void SendRaw(std::vector<std::uint8_t> message);

    // One received message: frame check, handshake, receive gate, handler.
    void OnMessage(std::span<const std::uint8_t> message);

    // The writer's wait: the oldest queued message with the negotiated version stamped into byte 3, or
    // none once stop is requested.
    std::optional<std::vector<std::uint8_t>> TakeOutgoing(std::stop_token stop);
    // Wakes TakeOutgoing after a stop request was made on its token's source; the stop is not seen
    // before it.
    void WakeWriter();

    // For Reset and Close: nothing negotiated, nothing queued.
    void Forget();

private:
    void Enqueue(std::vector<std::uint8_t> message);
    void AnswerHandshake(std::span<const std::uint8_t> message);

    ChannelMessageHandler handler_;
    CapabilityChangeCallback capabilityChange_;
    std::atomic<std::uint16_t> version_{0};
    std::atomic<std::uint32_t> capabilities_{0};
    std::mutex queueMutex_;
    // A plain condition, not one woken through the stop token: that wake-up goes through a
    // std::stop_callback, and with mingw under Wine its destructor, racing the request, can wait for ever.
    std::condition_variable queueChanged_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queuedBytes_ = 0;
};

}  // namespace vn::app
