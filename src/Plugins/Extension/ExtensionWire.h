#pragma once
// The script-extension messages between the program and a plugin: script values as they travel, the
// trigger data that goes with an engine run, the builders of what the host sends (builtin calls,
// cancels, engine runs, call-back answers) and the decoders of what a plugin sends in the middle of a
// call (results, output lines, call-back requests).
//
// Integers are little-endian; a "text" is a u16 byte count and that many UTF-8 bytes. A message is at
// most 32,768 bytes: a builder that would exceed that, or any field limit, returns an empty vector,
// which callers report as "too large". A decoder takes the payload (after the 4-byte header) and
// accepts it only when every limit holds and it ends exactly after its last field.
//
// Thread: any (pure functions).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Scripting/Value.h"

namespace vn::config {
struct TriggerContext;
}

namespace vn::app::extension {

// A text inside a WireValue can never exceed its u16 length field.
inline constexpr std::size_t kMaxWireTextBytes = 0xFFFF;
// Limits of what a plugin sends.
inline constexpr std::size_t kMaxCallErrorBytes = 1024;
inline constexpr std::size_t kMaxCallTextValueBytes = 32768;
inline constexpr std::size_t kMaxCallTextLineBytes = 4096;
inline constexpr std::size_t kMaxCallbackScriptBytes = 32768;
// Limits of what the host sends.
inline constexpr std::size_t kMaxBuiltinCallArguments = 16;
inline constexpr std::size_t kMaxEngineContextTextBytes = 4096;
inline constexpr std::size_t kMaxEngineEventValues = 4;
inline constexpr std::size_t kMaxEngineEventTextBytes = 1024;
inline constexpr std::size_t kMaxCallbackAnswerErrorBytes = 1024;

// A script value on the wire. The type is one of Bool to Window (codes 0-4, the Value's own type
// indices); Any is a declared type, never a value. Only the field of the type is meaningful.
struct WireValue {
    scripting::TypeCode type = scripting::TypeCode::Integer;
    bool boolValue = false;
    std::int64_t integerValue = 0;
    double realValue = 0.0;
    std::string text;  // UTF-8
    std::uint64_t window = 0;

    bool operator==(const WireValue&) const = default;
};

// Same type code; a Text becomes UTF-8 (an ill-formed UTF-16 sequence becomes U+FFFD).
WireValue ToWireValue(const scripting::Value& value);
// Same type code; a Text becomes UTF-16 with U+FFFD for ill-formed UTF-8. A WireValue whose type is
// not a value type (Any, or a code a decoder would have refused) gives Integer 0.
scripting::Value FromWireValue(const WireValue& value);

// Appends the type byte and the value. False, leaving the writer partly written, when the type is not
// 0-4 or a Text is longer than kMaxWireTextBytes: the caller then drops the message.
[[nodiscard]] bool WriteWireValue(PluginMessageWriter& writer, const WireValue& value);
// Reads one WireValue at `offset` and moves it past the value; none, leaving the offset unchanged, for
// a truncated value, a type code above 4, a Bool other than 0 or 1, or a Text longer than maxTextBytes.
std::optional<WireValue> ReadWireValue(std::span<const std::uint8_t> bytes, std::size_t& offset,
                                       std::size_t maxTextBytes = kMaxWireTextBytes);

// What an engine run tells the plugin about its trigger. Only the fields of the trigger kind are
// filled; the others stay empty or zero.
struct EngineRunContext {
    std::uint8_t triggerKind = 0;  // config::TriggerKind codes 0-8; the encoder sends any other as 0
    std::string actionName;        // every kind
    std::string applicationGroupName;
    std::string gestureName;       // 1
    std::uint8_t mouseButton = 0;  // 1 and 2: 0 left, 1 right, 2 middle, 3 X1, 4 X2
    bool buttonReleased = false;   // 2
    bool horizontalWheel = false;  // 3
    std::int16_t wheelDelta = 0;   // 3
    // 1: start x, start y, end x, end y, bounds left, top, right, bottom. 2 and 3: the event's x and y
    // in the first two.
    std::array<std::int32_t, 8> coordinates{};
    std::string expansionPattern;        // 4
    std::uint32_t hotkeyVirtualKey = 0;  // 5
    std::uint16_t hotkeyModifiers = 0;   // 5: ctrl 0x1, shift 0x2, alt 0x4, win 0x8
    std::uint64_t window = 0;            // 1 to 5 and 8
    std::string watchName;               // 6
    std::string watchAction;
    std::string watchPath;
    std::string serialMonitorName;       // 7
    std::string serialPortName;
    std::string serialLine;
    std::string pluginEventSource;       // 8
    std::string pluginEventName;
    std::vector<WireValue> pluginEventValues;  // 8: at most 4, a Text at most 1,024 bytes

    bool operator==(const EngineRunContext&) const = default;
};

// The run's trigger as the plugin receives it: names always, then the fields of its kind. A plugin
// event goes only to a plugin that negotiated version 2 or higher (an older one gets kind 0 with the
// names), with its first four values and each Text cut to 1,024 bytes on a character boundary.
// Kinds the record does not know become 0.
EngineRunContext EngineRunContextFrom(const config::TriggerContext& context,
                                      std::uint16_t protocolVersion = kHighestProtocolVersion);

// Appends the context's encoding; false when a text field exceeds 4,096 bytes, there are more than
// four event values, or one of them is a Text over 1,024 bytes or not a value type.
[[nodiscard]] bool WriteEngineRunContext(PluginMessageWriter& writer, const EngineRunContext& context);

// Kind 0x3E: call id, builtin index, argument count, the arguments. Empty with more than 16
// arguments, a Text over 65,535 bytes, or over 32,768 bytes in all.
std::vector<std::uint8_t> BuildBuiltinCall(std::uint32_t callId, std::uint16_t builtinIndex,
                                           std::span<const WireValue> arguments);
// Kind 0x40: the call the host gave up waiting for.
std::vector<std::uint8_t> BuildCallCancel(std::uint32_t callId);
// Kind 0x41: call id, the context, the script text. Empty when the context cannot be encoded, the
// script is over 65,535 bytes, or the whole is over 32,768 bytes.
std::vector<std::uint8_t> BuildEngineRun(std::uint32_t callId, const EngineRunContext& context,
                                         std::string_view scriptUtf8);
// Kind 0x44 with ok 1 and the value; empty when the value cannot be written or the whole is too large.
std::vector<std::uint8_t> BuildCallbackAnswerValue(std::uint32_t callbackId, const WireValue& value);
// Kind 0x44 with ok 0 and the error cut to at most 1,024 bytes on a character boundary; never empty.
std::vector<std::uint8_t> BuildCallbackAnswerError(std::uint32_t callbackId, std::string_view errorUtf8);

// Kind 0x3F: ok 0 carries an error text of at most 1,024 bytes; ok 1 a value whose Text is at most
// 32,768 bytes.
struct CallResultMessage {
    std::uint32_t callId = 0;
    bool ok = false;
    WireValue value;    // when ok
    std::string error;  // when not ok; UTF-8, may be empty
};
std::optional<CallResultMessage> DecodeCallResult(std::span<const std::uint8_t> payload);

// Kind 0x42: one line of output of at most 4,096 bytes.
struct CallTextMessage {
    std::uint32_t callId = 0;
    std::string line;
};
std::optional<CallTextMessage> DecodeCallText(std::span<const std::uint8_t> payload);

// Kind 0x43: a script of at most 32,768 bytes that the plugin asks the host to run inside the call.
struct CallbackRequestMessage {
    std::uint32_t callId = 0;
    std::uint32_t callbackId = 0;
    std::string script;
};
std::optional<CallbackRequestMessage> DecodeCallbackRequest(std::span<const std::uint8_t> payload);

// The longest prefix of at most maxBytes that ends on a whole character: a cut never leaves a lead
// byte without its continuation bytes. Bytes that were ill-formed before the cut stay as they were.
std::string_view CutUtf8(std::string_view utf8Text, std::size_t maxBytes) noexcept;

}  // namespace vn::app::extension
