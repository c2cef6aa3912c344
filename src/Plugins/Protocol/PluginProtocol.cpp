/*
 * Encodes and decodes the binary messages exchanged with a plugin process and applies the rules
 * for what may pass. Outgoing messages go through PluginMessageWriter, which starts with a
 * four-byte header, appends payload fields and fills in the length in Finish. Incoming bytes are
 * checked for framing before fixed offsets are read. A decoded handshake goes to one of two
 * evaluators, and the version and capability bits they return are what the receive and send gates
 * take as arguments. No state is kept here between calls; the caller holds the negotiated values.
 */
#include "Plugins/Protocol/PluginProtocol.h"

#include <algorithm>
#include <bit>

namespace vn::app {

using presentation::Capability;
using presentation::PresentationMessageType;

// Checks only that a header is present. The length field is returned as read, so a caller that
// relies on it needs HasValidFrame as well.
std::optional<MessageHeader> ReadMessageHeader(std::span<const std::uint8_t> message) noexcept {
    if (message.size() < kMessageHeaderSize) return std::nullopt;
    return MessageHeader{ReadU16(message, 0), message[2], message[3]};
}

bool HasValidFrame(std::span<const std::uint8_t> message) noexcept {
    // The size test comes first so that ReadU16 has its two bytes and the subtraction below cannot
    // wrap. A 140-byte message must carry 136 in its length field.
    if (message.size() < kMessageHeaderSize || message.size() > kMaxMessageSize) return false;
    return ReadU16(message, 0) == message.size() - kMessageHeaderSize;
}

PluginMessageWriter::PluginMessageWriter(PresentationMessageType kind) {
    // The two length bytes stay zero until Finish. Having the header in place from the start lets
    // Finish take the payload size as total minus 4.
    bytes_ = {0, 0, static_cast<std::uint8_t>(kind), kBuilderVersionByte};
}

PluginMessageWriter& PluginMessageWriter::U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

PluginMessageWriter& PluginMessageWriter::U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

PluginMessageWriter& PluginMessageWriter::U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

PluginMessageWriter& PluginMessageWriter::I16(std::int16_t value) { return U16(static_cast<std::uint16_t>(value)); }

PluginMessageWriter& PluginMessageWriter::I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }

// The bit pattern is kept, not the numeric value: 1.0f becomes 0x3F800000 and goes out as 00 00 80
// 3F.
PluginMessageWriter& PluginMessageWriter::F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }

PluginMessageWriter& PluginMessageWriter::Utf16Field(std::u16string_view text, std::size_t units) {
    // Because kept never exceeds units, the padding size below cannot wrap. Two characters in a
    // field of 5 give 4 text bytes and 6 zero bytes; a text that fills the field leaves no
    // terminating zero.
    const std::size_t kept = std::min(text.size(), units);
    for (std::size_t i = 0; i < kept; ++i) U16(static_cast<std::uint16_t>(text[i]));
    bytes_.resize(bytes_.size() + 2 * (units - kept), 0);
    return *this;
}

PluginMessageWriter& PluginMessageWriter::Reserve(std::size_t payloadBytes) {
    bytes_.reserve(kMessageHeaderSize + payloadBytes);
    return *this;
}

PluginMessageWriter& PluginMessageWriter::Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::uint8_t> PluginMessageWriter::Finish() {
    const std::size_t payload = bytes_.size() - kMessageHeaderSize;
    // This is the limit of the 16-bit length field. The lower kMaxMessageSize is not enforced
    // here, which is why BuildSettingsRequest tests it on the finished message.
    if (payload > 0xFFFF) return {};
    bytes_[0] = static_cast<std::uint8_t>(payload);
    bytes_[1] = static_cast<std::uint8_t>(payload >> 8);
    // bytes_ is a member, so without the move the return would copy the whole buffer.
    return std::move(bytes_);
}

// Does no bounds check: the caller must know that offset + 1 lies inside the span. ReadU32
// likewise needs offset + 3.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int and
    // the shift by 24 could reach the sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

std::optional<PluginHandshake> DecodeHandshake(std::span<const std::uint8_t> message) noexcept {
    // The exact size puts the fixed offsets 4, 6 and 8 in range.
    if (message.size() != kHandshakeMessageSize || !HasValidFrame(message)) return std::nullopt;
    if (message[2] != static_cast<std::uint8_t>(PresentationMessageType::Handshake)) return std::nullopt;
    return PluginHandshake{ReadU16(message, 4), ReadU16(message, 6), ReadU32(message, 8)};
}

PluginHandshakeReply EvaluateFirstHandshake(const PluginHandshake& request) noexcept {
    // One unknown bit refuses the whole request, before versions are compared. 0x200 counts as
    // unknown.
    if ((request.requestedCapabilities & ~kKnownCapabilities) != 0)
        return {false, 0, 0, HandshakeResult::UnsupportedCapabilities};
    // The overlap of both ranges is tested by its ends. A request for 1 to 5 gives version 2 and
    // floor 1, so 2 is chosen; a request for 3 to 4 gives version 2 and floor 3, a mismatch.
    const std::uint16_t version = std::min(request.highestVersion, kHighestProtocolVersion);
    const std::uint16_t floor = std::max(request.lowestVersion, kLowestProtocolVersion);
    if (version < floor) return {false, 0, 0, HandshakeResult::VersionMismatch};
    // Known bits that version 1 lacks are dropped without a refusal: 0x0401 is granted as 0x0001
    // there. The plugin learns this from the granted bits in the reply.
    const std::uint32_t allowed = version >= 2 ? kKnownCapabilities : kVersion1Capabilities;
    return {true, version, request.requestedCapabilities & allowed, HandshakeResult::Accepted};
}

// Refusals return the current version and capabilities, so taking over the reply's values leaves
// the session as it was.
PluginHandshakeReply EvaluateLaterHandshake(const PluginHandshake& request, std::uint16_t currentVersion,
                                            std::uint32_t currentCapabilities) noexcept {
    if ((request.requestedCapabilities & ~kKnownCapabilities) != 0)
        return {false, currentVersion, currentCapabilities, HandshakeResult::UnsupportedCapabilities};
    if (request.lowestVersion > currentVersion || request.highestVersion < currentVersion)
        return {false, currentVersion, currentCapabilities, HandshakeResult::VersionMismatch};
    // With 0x0413 held, a request for 0x0004 gives 0x0410 | 0x0004 = 0x0414. Other bits can be
    // neither gained nor lost this way, and asking for them is no error.
    const std::uint32_t granted =
        (currentCapabilities & ~kPresentationCapabilities) | (request.requestedCapabilities & kPresentationCapabilities);
    return {true, currentVersion, granted, HandshakeResult::Accepted};
}

std::vector<std::uint8_t> EncodeHandshakeReply(const PluginHandshakeReply& reply) {
    std::vector<std::uint8_t> message = PluginMessageWriter(PresentationMessageType::HandshakeReply)
                                            .U8(reply.accepted ? 1 : 0)
                                            .U16(reply.version)
                                            .U32(reply.grantedCapabilities)
                                            .U32(static_cast<std::uint32_t>(reply.result))
                                            .Finish();
    // Must follow Finish, since the writer stamps its constant in the constructor. The payload is
    // 11 bytes, so Finish cannot have returned an empty vector here.
    message[3] = reply.version != 0 ? static_cast<std::uint8_t>(reply.version) : kBuilderVersionByte;
    return message;
}

bool PassesReceiveGate(std::uint8_t kind, std::uint16_t version, std::uint32_t granted) noexcept {
    // A list of what may pass: a kind not named here is refused, including host-side kinds such as
    // Ping. A new plugin message needs its own case.
    switch (static_cast<PresentationMessageType>(kind)) {
    case PresentationMessageType::EventCatalogReply:
    case PresentationMessageType::EventFire:
        return version >= 2 && (granted & Bit(Capability::Events)) != 0;
    case PresentationMessageType::TrailSettingsRequest:
    case PresentationMessageType::PresentationSyncReply:
    case PresentationMessageType::HintSettingsRequest:
    case PresentationMessageType::Pong:
    case PresentationMessageType::CommandReply:
    case PresentationMessageType::ExtensionCatalogReply:
    case PresentationMessageType::CallResult:
    case PresentationMessageType::CallText:
    case PresentationMessageType::CallbackRequest:
    case PresentationMessageType::StyleCatalogPage:
    case PresentationMessageType::SettingsReply:
    case PresentationMessageType::ExitNotice:
        return true;
    default:
        return false;
    }
}

std::uint32_t ExtensionGateBit(std::uint32_t granted) noexcept {
    // The order of this list sets the priority: 0x420 yields 0x20, because ScriptEngine comes
    // before Events.
    for (const Capability bit : {Capability::ScriptBuiltins, Capability::ScriptEngine, Capability::Events})
        if ((granted & Bit(bit)) != 0) return Bit(bit);
    return 0;
}

// Raw and Extension ignore the bit argument. Extension tests only that one of its three bits is
// granted, with no version check of its own.
bool PassesSendGate(SendGate gate, std::uint32_t bit, std::uint16_t version, std::uint32_t granted) noexcept {
    switch (gate) {
    case SendGate::Raw:
        return true;
    case SendGate::Capability:
        return (granted & bit) != 0;
    case SendGate::CapabilityVersion2:
        return version >= 2 && (granted & bit) != 0;
    case SendGate::Extension:
        return ExtensionGateBit(granted) != 0;
    }
    return false;
}

std::vector<std::uint8_t> BuildPingMessage(std::uint32_t sequence) {
    return PluginMessageWriter(PresentationMessageType::Ping).U32(sequence).Finish();
}

// With no payload the length field is 0, which HasValidFrame accepts as a complete 4-byte message.
std::vector<std::uint8_t> BuildShutdownMessage() { return PluginMessageWriter(PresentationMessageType::Shutdown).Finish(); }

std::vector<std::uint8_t> BuildRolesMessage(std::uint32_t roles) {
    return PluginMessageWriter(PresentationMessageType::Roles).U32(roles).Finish();
}

std::vector<std::uint8_t> BuildPresentationSyncMessage(std::uint32_t sequence) {
    return PluginMessageWriter(PresentationMessageType::PresentationSync).U32(sequence).Finish();
}

std::vector<std::uint8_t> BuildHintSettingsMessage(std::int32_t minPointsBeforeShow, std::int32_t showDelayMs) {
    return PluginMessageWriter(PresentationMessageType::HintSettings).I32(minPointsBeforeShow).I32(showDelayMs).Finish();
}

std::vector<std::uint8_t> BuildTrailSettingsMessage(std::int32_t maxVisibleLengthPx) {
    return PluginMessageWriter(PresentationMessageType::TrailSettings).I32(maxVisibleLengthPx).Finish();
}

std::vector<std::uint8_t> BuildSelectedStyleMessageFor(std::uint32_t storedStyle) {
    // The constant is -1 seen as unsigned. A stored 0 is sent as 0 too, so the plugin cannot tell
    // the two apart.
    const std::uint32_t sent = storedStyle == 0xFFFFFFFFu ? 0 : storedStyle;
    return PluginMessageWriter(PresentationMessageType::SelectedStyle).U32(sent).Finish();
}

bool IsSendableCultureName(std::u16string_view name) noexcept {
    // Staying below the field size leaves at least one zero byte after the name.
    if (name.empty() || name.size() >= kLanguageMessagePayload) return false;
    return std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    });
}

std::vector<std::uint8_t> BuildLanguageMessage(std::u16string_view name) {
    if (!IsSendableCultureName(name)) return {};
    std::vector<std::uint8_t> padded(kLanguageMessagePayload, 0);
    // Narrowing to one byte loses nothing, because the check above admits only ASCII characters.
    std::transform(name.begin(), name.end(), padded.begin(), [](char16_t c) { return static_cast<std::uint8_t>(c); });
    return PluginMessageWriter(presentation::PresentationMessageType::Language).Bytes(padded).Finish();
}

}  // namespace vn::app
