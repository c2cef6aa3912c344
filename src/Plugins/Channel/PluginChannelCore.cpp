/*
 * Senders on different threads put messages through a capability gate into one byte-limited queue,
 * and the writer thread takes them out in order. Received messages pass a frame check, then go
 * either to the handshake or through the receive gate to the handler. A successful handshake
 * stores the version and capabilities that both gates read, so it must come before ordinary
 * traffic. The queue has a mutex; the negotiated values are atomics.
 */
#include "Plugins/Channel/PluginChannelCore.h"

#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {

using presentation::PresentationMessageType;

void PluginChannelCore::Send(std::uint32_t bit, std::vector<std::uint8_t> message) {
    if (!PassesSendGate(SendGate::Capability, bit, NegotiatedVersion(), AcceptedCapabilities())) return;
    Enqueue(std::move(message));
}

bool PluginChannelCore::SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message) {
    if (!PassesSendGate(SendGate::CapabilityVersion2, bit, NegotiatedVersion(), AcceptedCapabilities())) return false;
    Enqueue(std::move(message));
    return true;
}

void PluginChannelCore::SendRaw(std::vector<std::uint8_t> message) { Enqueue(std::move(message)); }

void PluginChannelCore::Enqueue(std::vector<std::uint8_t> message) {
    {
        std::lock_guard lock(queueMutex_);
        // The arriving message is the one dropped, and what is already queued stays. With
        // 4,194,300 bytes queued a 5-byte message is refused, while a 4-byte one still fits.
        if (queuedBytes_ + message.size() > kMaxQueuedBytes) return;
        queuedBytes_ += message.size();
        queue_.push_back(std::move(message));
    }
    queueChanged_.notify_one();
}

std::optional<std::vector<std::uint8_t>> PluginChannelCore::TakeOutgoing(std::stop_token stop) {
    std::unique_lock lock(queueMutex_);
    // The stop is seen through the predicate, under the lock that WakeWriter takes after the request.
    queueChanged_.wait(lock, [this, &stop] { return !queue_.empty() || stop.stop_requested(); });
    // An empty queue here means the wait ended for the stop. Messages still queued at a stop
    // request are handed out first, one per call.
    if (queue_.empty()) return std::nullopt;
    std::vector<std::uint8_t> message = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= message.size();
    lock.unlock();
    const std::uint16_t version = NegotiatedVersion();
    // Stamped on leaving the queue, so a message queued before the handshake still carries the
    // version agreed since. Before any agreement the byte stays as it was built.
    if (version != 0 && message.size() >= kMessageHeaderSize) message[3] = static_cast<std::uint8_t>(version);
    return message;
}

void PluginChannelCore::WakeWriter() {
    std::lock_guard lock(queueMutex_);
    queueChanged_.notify_all();
}

void PluginChannelCore::Forget() {
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
        queuedBytes_ = 0;
    }
    version_.store(0, std::memory_order_release);
    capabilities_.store(0, std::memory_order_release);
}

void PluginChannelCore::OnMessage(std::span<const std::uint8_t> message) {
    if (!HasValidFrame(message)) return;
    const std::uint8_t kind = message[2];
    const std::uint16_t version = NegotiatedVersion();
    // Handled ahead of the version test, since the first handshake arrives while the version is
    // still 0. A handshake message never reaches the handler.
    if (kind == static_cast<std::uint8_t>(PresentationMessageType::Handshake)) {
        if (message.size() == kHandshakeMessageSize) AnswerHandshake(message);
        return;
    }
    if (version == 0) return;
    if (!PassesReceiveGate(kind, version, AcceptedCapabilities())) return;
    if (handler_) handler_(kind, message.subspan(kMessageHeaderSize));
}

void PluginChannelCore::AnswerHandshake(std::span<const std::uint8_t> message) {
    const std::optional<PluginHandshake> request = DecodeHandshake(message);
    if (!request) return;
    const std::uint16_t version = NegotiatedVersion();
    const std::uint32_t before = AcceptedCapabilities();
    const bool first = version == 0;
    const PluginHandshakeReply reply = first ? EvaluateFirstHandshake(*request) : EvaluateLaterHandshake(*request, version, before);
    // The reply goes into the queue before anything gated on the new bits can follow it.
    SendRaw(EncodeHandshakeReply(reply));
    // A refusal is still answered, but leaves the earlier version and bits in force.
    if (!reply.accepted) return;
    capabilities_.store(reply.grantedCapabilities, std::memory_order_release);
    version_.store(reply.version, std::memory_order_release);
    // Runs after both stores, so a callback that queries the channel sees the new bits. The first
    // handshake does not call it.
    if (!first && reply.grantedCapabilities != before && capabilityChange_) capabilityChange_(before, reply.grantedCapabilities);
}

}  // namespace vn::app
