#pragma once
// Payloads handed to the main thread. A window message must never carry a heap pointer that its
// receiver uses and frees: any process on the desktop can post to our windows, and a forged lParam
// would be dereferenced and freed. Instead a poster puts the payload here and posts only a token; the
// main thread takes the payload back by that token. A token that is unknown, already taken, or put for
// another message or type gives nothing, and the message is ignored.
//
// Tokens are unpredictable (a bijective mix of a counter with a per-table random key), so a forger
// cannot even guess a live token to take a payload early. Payloads whose message never arrived are
// released with the table.
//
// Thread: any. Posting threads put and discard; the main thread takes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vn::app {

namespace detail {
// One address per payload type; works for types that are only declared.
template <typename T>
inline constexpr char kPayloadTypeTag = 0;
}  // namespace detail

class PayloadTable {
public:
    using Token = std::uint64_t;
    static constexpr Token kNoToken = 0;
    // Well above what the posting threads can have in flight (a window's message queue takes 10,000).
    static constexpr std::size_t kCapacity = 16384;

    PayloadTable();
    explicit PayloadTable(std::uint64_t key);
    PayloadTable(const PayloadTable&) = delete;
    PayloadTable& operator=(const PayloadTable&) = delete;

    // kNoToken when the payload is empty or the table is full; the payload is then released.
    template <typename T>
    Token Put(std::uint32_t messageId, std::shared_ptr<T> payload) {
        return PutErased(messageId, &detail::kPayloadTypeTag<T>, std::static_pointer_cast<void>(std::move(payload)));
    }

    // The payload put under token for this message and type, removed from the table; empty otherwise
    // (a token put for another message or type stays where it is).
    template <typename T>
    std::shared_ptr<T> Take(std::uint32_t messageId, Token token) {
        return std::static_pointer_cast<T>(TakeErased(messageId, &detail::kPayloadTypeTag<T>, token));
    }

    // Every payload put for this message and type, removed from the table (for a window going away,
    // whose queued messages will never arrive).
    template <typename T>
    std::vector<std::shared_ptr<T>> TakeAll(std::uint32_t messageId) {
        std::vector<std::shared_ptr<T>> taken;
        for (auto& payload : TakeAllErased(messageId, &detail::kPayloadTypeTag<T>))
            taken.push_back(std::static_pointer_cast<T>(std::move(payload)));
        return taken;
    }

    // Removes a payload whose message could not be posted. False for an unknown token.
    bool Discard(Token token);
    std::size_t Size() const;

private:
    struct Entry {
        std::uint32_t messageId;
        const void* typeTag;
        std::shared_ptr<void> payload;
    };

    Token PutErased(std::uint32_t messageId, const void* typeTag, std::shared_ptr<void> payload);
    std::shared_ptr<void> TakeErased(std::uint32_t messageId, const void* typeTag, Token token);
    std::vector<std::shared_ptr<void>> TakeAllErased(std::uint32_t messageId, const void* typeTag);

    mutable std::mutex mutex_;
    std::unordered_map<Token, Entry> entries_;
    std::uint64_t counter_ = 0;
    const std::uint64_t key_;
};

}  // namespace vn::app
