/*
 * Takes one request out of a memory region the client writes, checks it, has it dispatched and
 * publishes the reply in a second region. The sequence number guards both directions: it is read
 * before and after the request is copied, and stored last when the reply is written. The session
 * state carries the last token and sequence, which stop repeats, and the negotiated version, which
 * ends up in the reply's header. A failed check drops the request before the dispatcher runs and
 * leaves the response region untouched.
 */
#include "ConfigWindow/ControlRequestFraming.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Storage/SecurePasswordBuffer.h"

namespace vn::app::control {
namespace {

constexpr std::size_t kLengthOffset = 0;
constexpr std::size_t kMessageOffset = 2;
// A region starts with a 2-byte length, then the message, whose sequence sits at its byte 24:
// offset 26 in the region.
constexpr std::size_t kSequenceOffset = kMessageOffset + 24;

// Lowest byte first: 01 02 00 00 gives 513. The caller must have checked that four bytes lie at
// the offset.
std::uint32_t LoadU32(std::span<const std::uint8_t> region, std::size_t offset) noexcept {
    std::uint8_t bytes[4];
    std::memcpy(bytes, region.data() + offset, 4);
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

void StoreLe(std::span<std::uint8_t> region, std::size_t offset, std::uint64_t value, int count) noexcept {
    for (int i = 0; i < count; ++i) region[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The byte copies carry no ordering of their own; without the fences the sequence accesses could
// move across them and a torn message could look whole.
void FullFence() noexcept { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace

// Gathers the differences of all bytes instead of stopping at the first, so the loop's length does
// not tell where two tokens part.
bool SameToken(const SessionToken& a, const SessionToken& b) noexcept {
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

ControlRequestOutcome HandleOneControlRequest(std::span<std::uint8_t> requestRegion, std::span<std::uint8_t> responseRegion,
                                              const std::function<std::optional<SessionToken>()>& attachToken,
                                              ControlSessionState& session, const ControlDispatcher& dispatch) {
    if (requestRegion.size() < kMessageOffset + kHeaderSize || responseRegion.size() < kMessageOffset + kHeaderSize)
        return ControlRequestOutcome::Dropped;
    const std::uint32_t sequence = LoadU32(requestRegion, kSequenceOffset);
    FullFence();
    const std::size_t length = std::uint16_t(requestRegion[kLengthOffset] | (requestRegion[kLengthOffset + 1] << 8));
    // The length comes from the client, so it is capped by the message limit and by what the
    // region really holds before the copy.
    const std::size_t copied = std::min({length, kMaxMessageSize, requestRegion.size() - kMessageOffset});
    // The checks and the dispatcher read this private copy, so a later write by the client cannot
    // change what was checked.
    std::string copy(copied, '\0');
    const config::ScopedWipe wipe(copy);
    std::memcpy(copy.data(), requestRegion.data() + kMessageOffset, copied);
    FullFence();
    // A changed sequence means the client wrote during the copy, which may then mix two requests.
    // 0 marks a message that is not published.
    if (sequence == 0 || LoadU32(requestRegion, kSequenceOffset) != sequence) return ControlRequestOutcome::Dropped;

    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(copy.data()), copy.size());
    const std::optional<ControlMessageHeader> header = ReadControlHeader(message);
    if (!header || header->payloadLength != copied - kHeaderSize) return ControlRequestOutcome::Dropped;
    const std::optional<SessionToken> token = attachToken ? attachToken() : std::nullopt;
    if (!token || !SameToken(header->token, *token)) return ControlRequestOutcome::Dropped;
    if (SameToken(header->token, session.lastToken) && header->sequence == session.lastSequence)
        return ControlRequestOutcome::Dropped;
    // Recorded before the dispatch, so a request that gets no reply, or one too long to send, is
    // not run again under the same sequence.
    session.lastToken = header->token;
    session.lastSequence = header->sequence;
    if (!SameToken(header->token, session.negotiatedToken)) {
        // A new client speaks version 1 until its own hello.
        session.negotiatedToken = header->token;
        session.negotiatedVersion = 0;
    }

    // Replies carry file texts (the download chunks): zeroed before their memory goes.
    std::vector<std::uint8_t> reply;
    struct WipeReply {
        std::vector<std::uint8_t>& bytes;
        ~WipeReply() {
            bytes.resize(bytes.capacity());  // what a restarted reply left beyond its end too
            // Writing through volatile keeps the compiler from dropping these stores to memory
            // that is about to be freed.
            volatile std::uint8_t* at = bytes.data();
            for (std::size_t i = 0; i < bytes.size(); ++i) at[i] = 0;
        }
    } wipeReply{reply};
    std::uint16_t replyType = 0;
    if (dispatch) dispatch({message.subspan(kHeaderSize), header->type, header->version}, session, reply, replyType);
    if (replyType == 0) return ControlRequestOutcome::NoReply;
    // The size check at the top keeps this subtraction from wrapping below zero.
    if (reply.size() > kMaxPayloadSize || reply.size() > responseRegion.size() - kMessageOffset - kHeaderSize)
        return ControlRequestOutcome::ReplyTooLong;

    ControlMessageHeader replyHeader;
    replyHeader.payloadLength = static_cast<std::uint32_t>(reply.size());
    replyHeader.type = replyType;
    replyHeader.version = session.negotiatedVersion != 0 ? session.negotiatedVersion : 1;
    replyHeader.sequence = sequence;
    std::vector<std::uint8_t> headerBytes;
    AppendControlHeader(headerBytes, replyHeader);
    // Unpublished while it is written: the client reads the sequence before and after its copy.
    StoreLe(responseRegion, kSequenceOffset, 0, 4);
    FullFence();
    StoreLe(responseRegion, kLengthOffset, kHeaderSize + reply.size(), 2);
    // Copies only the 24 bytes before the sequence, which stays 0 until the final store publishes
    // the finished reply.
    std::memcpy(responseRegion.data() + kMessageOffset, headerBytes.data(), 24);
    if (!reply.empty()) std::memcpy(responseRegion.data() + kMessageOffset + kHeaderSize, reply.data(), reply.size());
    FullFence();
    StoreLe(responseRegion, kSequenceOffset, sequence, 4);
    return ControlRequestOutcome::Replied;
}

}  // namespace vn::app::control
