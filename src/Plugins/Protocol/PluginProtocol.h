#pragma once
// What travels between the program and a plugin process: the 4-byte header of every message, the kinds,
// the capability bits a plugin is granted at its handshake, the handshake rules and the gates that decide
// which messages are delivered or sent for the negotiated version and capabilities.
//
// Every integer is little-endian; texts are UTF-8. Thread: any (pure functions).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vn::presentation {

enum class PresentationMessageType : std::uint8_t {
    Handshake = 0x01,
    HandshakeReply = 0x02,
    TrailBegin = 0x0A,
    TrailPoint = 0x0B,
    TrailEnd = 0x0C,
    TrailWidth = 0x0D,
    TrailSettings = 0x0E,
    TrailSettingsRequest = 0x0F,
    TrailStyle = 0x10,
    PresentationSync = 0x11,
    PresentationSyncReply = 0x12,
    HintShow = 0x14,
    HintHide = 0x15,
    HintSettings = 0x16,
    HintSettingsRequest = 0x17,
    HintMove = 0x18,
    HintFadeOut = 0x19,
    Ping = 0x1E,
    Pong = 0x1F,
    MessageShow = 0x28,
    MessageUpdate = 0x29,
    MessageClose = 0x2A,
    Command = 0x32,
    CommandReply = 0x33,
    ExtensionCatalogRequest = 0x3C,
    ExtensionCatalogReply = 0x3D,
    BuiltinCall = 0x3E,
    CallResult = 0x3F,
    CallCancel = 0x40,
    EngineRun = 0x41,
    CallText = 0x42,
    CallbackRequest = 0x43,
    CallbackAnswer = 0x44,
    OpenSettings = 0x46,
    Roles = 0x47,
    StyleCatalogPage = 0x48,
    SelectedStyle = 0x49,
    StyleDemo = 0x4A,
    SettingsRequest = 0x4B,
    SettingsReply = 0x4C,
    Language = 0x50,
    EventCatalogRequest = 0x64,
    EventCatalogReply = 0x65,
    EventFire = 0x66,
    ActionStarted = 0x6E,
    ActionFinished = 0x6F,
    Shutdown = 0xFF,  // host to plugin: exit
    ExitNotice = 0xFF,  // plugin to host: exiting (same value, the other direction)
};

// Capability bits granted at the handshake.
enum class Capability : std::uint32_t {
    Trail = 0x1,
    Hints = 0x2,
    DisplayMessages = 0x4,
    Commands = 0x8,
    ScriptBuiltins = 0x10,
    ScriptEngine = 0x20,
    SettingsWindow = 0x40,
    Styles = 0x80,
    SettingsExchange = 0x100,
    Events = 0x400,      // version 2 only
    ActionRuns = 0x800,  // version 2 only
};

constexpr std::uint32_t Bit(Capability capability) noexcept { return static_cast<std::uint32_t>(capability); }

}  // namespace vn::presentation

namespace vn::app {

inline constexpr std::uint32_t kKnownCapabilities = 0x0DFF;     // 0x200 is not a capability
inline constexpr std::uint32_t kVersion1Capabilities = 0x01FF;  // what a version-1 peer can be granted
inline constexpr std::uint32_t kPresentationCapabilities = 0x7;  // trail, hints, display messages
inline constexpr std::uint16_t kLowestProtocolVersion = 1;
inline constexpr std::uint16_t kHighestProtocolVersion = 2;
inline constexpr std::uint8_t kBuilderVersionByte = 2;  // the writer stamps the negotiated one over it
inline constexpr std::size_t kMessageHeaderSize = 4;
inline constexpr std::size_t kMaxMessageSize = 32768;
inline constexpr std::size_t kHandshakeMessageSize = 140;
inline constexpr std::size_t kHandshakeReplyMessageSize = 15;
inline constexpr std::size_t kLanguageMessagePayload = 85;

// Header fields of a whole message; none when it is shorter than a header.
struct MessageHeader {
    std::uint16_t payloadLength = 0;
    std::uint8_t kind = 0;
    std::uint8_t version = 0;
};
std::optional<MessageHeader> ReadMessageHeader(std::span<const std::uint8_t> message) noexcept;
// Whether the message has a valid size (4 to 32,768 bytes) and its length field says size minus 4.
bool HasValidFrame(std::span<const std::uint8_t> message) noexcept;

// Builds one message: the header (version byte 2) and the payload appended little-endian.
class PluginMessageWriter {
public:
    explicit PluginMessageWriter(presentation::PresentationMessageType kind);
    PluginMessageWriter& U8(std::uint8_t value);
    PluginMessageWriter& U16(std::uint16_t value);
    PluginMessageWriter& I16(std::int16_t value);
    PluginMessageWriter& U32(std::uint32_t value);
    PluginMessageWriter& I32(std::int32_t value);
    PluginMessageWriter& F32(float value);  // IEEE 754 single precision
    PluginMessageWriter& Bytes(std::span<const std::uint8_t> bytes);
    // A fixed field of `units` UTF-16 units: the text's units, then zeros to the end of the field. A
    // text of `units` or more is cut to the field; the caller decides where a cut may fall.
    PluginMessageWriter& Utf16Field(std::u16string_view text, std::size_t units);
    // Room for this many payload bytes, so a large message grows its buffer once.
    PluginMessageWriter& Reserve(std::size_t payloadBytes);
    // Sets the payload length and hands the bytes over (the writer is empty afterwards); a payload over
    // 65,535 bytes never fits a message and gives an empty vector.
    std::vector<std::uint8_t> Finish();

private:
    std::vector<std::uint8_t> bytes_;
};

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept;
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept;

// The request of a kind 0x01 message of exactly 140 bytes (the last 128 payload bytes are the plugin's).
struct PluginHandshake {
    std::uint16_t lowestVersion = 0;
    std::uint16_t highestVersion = 0;
    std::uint32_t requestedCapabilities = 0;
};
std::optional<PluginHandshake> DecodeHandshake(std::span<const std::uint8_t> message) noexcept;

enum class HandshakeResult : std::uint32_t {
    Accepted = 0,
    VersionMismatch = 1,
    UnsupportedCapabilities = 3,
};

struct PluginHandshakeReply {
    bool accepted = false;
    std::uint16_t version = 0;
    std::uint32_t grantedCapabilities = 0;
    HandshakeResult result = HandshakeResult::VersionMismatch;
};

// While nothing is negotiated: the highest common version and the requested bits it allows, or a refusal
// that negotiates nothing.
PluginHandshakeReply EvaluateFirstHandshake(const PluginHandshake& request) noexcept;
// Afterwards: the version never changes and only the three presentation bits follow the request.
PluginHandshakeReply EvaluateLaterHandshake(const PluginHandshake& request, std::uint16_t currentVersion,
                                            std::uint32_t currentCapabilities) noexcept;
// Kind 0x02; its header carries the negotiated version, or 2 for a refused first handshake.
std::vector<std::uint8_t> EncodeHandshakeReply(const PluginHandshakeReply& reply);

// Whether a plugin message of this kind reaches the dispatcher once a version is negotiated (handshakes
// are answered before this gate).
bool PassesReceiveGate(std::uint8_t kind, std::uint16_t version, std::uint32_t granted) noexcept;

// How a host message is allowed onto a channel.
enum class SendGate : std::uint8_t {
    Raw,                 // whenever the channel is open
    Capability,          // the bit is granted
    CapabilityVersion2,  // the bit is granted and version 2 is negotiated
    Extension,           // under the first granted of ScriptBuiltins, ScriptEngine, Events
};
bool PassesSendGate(SendGate gate, std::uint32_t bit, std::uint16_t version, std::uint32_t granted) noexcept;
// The bit an extension message travels under; 0 when none of the three is granted.
std::uint32_t ExtensionGateBit(std::uint32_t granted) noexcept;

// The host's lifecycle messages.
std::vector<std::uint8_t> BuildPingMessage(std::uint32_t sequence);
std::vector<std::uint8_t> BuildShutdownMessage();
std::vector<std::uint8_t> BuildRolesMessage(std::uint32_t roles);
std::vector<std::uint8_t> BuildPresentationSyncMessage(std::uint32_t sequence);
std::vector<std::uint8_t> BuildHintSettingsMessage(std::int32_t minPointsBeforeShow, std::int32_t showDelayMs);
std::vector<std::uint8_t> BuildTrailSettingsMessage(std::int32_t maxVisibleLengthPx);
// A stored -1 (shuffle) is sent as 0: the plugin picks no style of its own for it.
std::vector<std::uint8_t> BuildSelectedStyleMessageFor(std::uint32_t storedStyle);
// Whether the name can be sent as a culture: 1 to 84 of 'A'-'Z', 'a'-'z', '0'-'9', '-', '_'.
bool IsSendableCultureName(std::u16string_view name) noexcept;
// Kind 0x50 with the name zero-padded to 85 bytes; empty when the name is not sendable.
std::vector<std::uint8_t> BuildLanguageMessage(std::u16string_view name);

}  // namespace vn::app
