/*
 * Translates between the program's values and trigger contexts and the byte payloads exchanged
 * with an extension plugin. Outgoing data is first copied into plain wire structures, then written
 * field by field into a message; a builder returns an empty vector when a limit is broken.
 * Incoming payloads go through a bounds-checked reader, and a decoder returns nothing unless the
 * payload is well formed and used up exactly. Writer and reader agree on field order and type tags
 * only by matching code, so a change to one needs the same change in the other.
 */
#include "Plugins/Extension/ExtensionWire.h"

#include <bit>

#include "Base/Text/Utf.h"
#include "Settings/TriggerContext.h"

namespace vn::app::extension {
namespace {

using presentation::PresentationMessageType;
using scripting::TypeCode;

// The span points into the text's own memory and must not outlive it.
std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Low half first, matching PayloadReader::U64: 0x0000000100000002 is written as 2 and then 1.
void WriteU64(PluginMessageWriter& writer, std::uint64_t value) {
    writer.U32(static_cast<std::uint32_t>(value)).U32(static_cast<std::uint32_t>(value >> 32));
}

// A u16-counted text; false when it is longer than the field allows.
bool WriteText(PluginMessageWriter& writer, std::string_view utf8Text, std::size_t maxBytes) {
    // Tested before anything is written, so a refused text leaves the writer as it was. The second
    // limit holds even if a caller passes a larger maxBytes, because the length has to fit its u16
    // field.
    if (utf8Text.size() > maxBytes || utf8Text.size() > kMaxWireTextBytes) return false;
    writer.U16(static_cast<std::uint16_t>(utf8Text.size())).Bytes(AsBytes(utf8Text));
    return true;
}

// A finished message, or empty when it exceeds what one message may hold.
std::vector<std::uint8_t> Sized(PluginMessageWriter& writer) {
    std::vector<std::uint8_t> message = writer.Finish();
    // The test needs the finished message: fields that each keep their own limit can still add up
    // to too much.
    if (message.size() > kMaxMessageSize) return {};
    return message;
}

// Reads a payload front to back; every read checks the bytes are there and leaves the position alone
// when they are not.
class PayloadReader {
public:
    // The offset must not lie past the end, because Has subtracts it from the size without a sign.
    // ReadWireValue checks this first, and the decoders start at 0.
    PayloadReader(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept : bytes_(bytes), offset_(offset) {}

    bool U8(std::uint8_t& value) noexcept {
        if (!Has(1)) return false;
        value = bytes_[offset_++];
        return true;
    }
    bool U32(std::uint32_t& value) noexcept {
        if (!Has(4)) return false;
        value = ReadU32(bytes_, offset_);
        offset_ += 4;
        return true;
    }
    bool U64(std::uint64_t& value) noexcept {
        if (!Has(8)) return false;
        value = static_cast<std::uint64_t>(ReadU32(bytes_, offset_)) |
                (static_cast<std::uint64_t>(ReadU32(bytes_, offset_ + 4)) << 32);
        offset_ += 8;
        return true;
    }
    // Takes a u16 length and that many bytes, so a 5-byte text advances the position by 7. The
    // length is held against maxBytes and the remaining bytes before the copy. The bytes are not
    // checked for being valid UTF-8.
    bool Text(std::string& value, std::size_t maxBytes) {
        if (!Has(2)) return false;
        const std::size_t length = ReadU16(bytes_, offset_);
        if (length > maxBytes || !Has(2 + length)) return false;
        const auto* first = reinterpret_cast<const char*>(bytes_.data() + offset_ + 2);
        value.assign(first, length);
        offset_ += 2 + length;
        return true;
    }
    // Lets a decoder refuse a payload with bytes left over after its last field.
    bool AtEnd() const noexcept { return offset_ == bytes_.size(); }
    std::size_t Offset() const noexcept { return offset_; }

private:
    // Comparing the remainder avoids the overflow that offset_ + count could have. The subtraction
    // cannot go below zero, as the position advances only after this test has passed.
    bool Has(std::size_t count) const noexcept { return bytes_.size() - offset_ >= count; }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_;
};

std::uint64_t HandleBits(config::WindowHandle window) noexcept {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The wire knows the five mouse buttons; the draw key stands for the right button, which it replaces.
std::uint8_t WireButton(config::ButtonNumber button) noexcept {
    switch (button) {
        case config::kButtonLeft:
        case config::kButtonRight:
        case config::kButtonMiddle:
        case config::kButtonX1:
        case config::kButtonX2:
            return button;
        case config::kButtonKey:
            return 1;
        default:
            return 0;
    }
}

// Converts one plugin event value. Long text is cut here rather than refused, because
// WriteEngineRunContext rejects the whole run when an event text exceeds the same limit.
std::optional<WireValue> EventValueOnWire(const config::PluginEventValue& value) {
    using Type = config::PluginEventValue::Type;
    WireValue wire;
    switch (value.type) {
        case Type::Bool:
            wire.type = TypeCode::Bool;
            wire.boolValue = value.bool_value;
            return wire;
        case Type::Integer:
            wire.type = TypeCode::Integer;
            wire.integerValue = value.integer_value;
            return wire;
        case Type::Real:
            wire.type = TypeCode::Real;
            wire.realValue = value.real_value;
            return wire;
        case Type::Text: {
            wire.type = TypeCode::Text;
            const std::string utf8 = base::Utf16ToUtf8(value.text_value);
            wire.text = std::string(CutUtf8(utf8, kMaxEngineEventTextBytes));
            return wire;
        }
        case Type::Window:
            wire.type = TypeCode::Window;
            wire.window = HandleBits(value.window_value);
            return wire;
    }
    return std::nullopt;  // a type byte outside the enum: nothing a plugin could read
}

// The bound that both EngineRunContextFrom and WriteEngineRunContext test against. A trigger kind
// numbered above it travels as 0, so a new kind needs this raised along with a case in both
// switches.
constexpr std::uint8_t kHighestTriggerKind = static_cast<std::uint8_t>(config::TriggerKind::PluginEvent);

}  // namespace

// Copies a script value into the wire structure, filling the one field that its type selects and
// leaving the others at their defaults. Text is converted but not shortened, so an overlong one is
// refused later, in WriteWireValue.
WireValue ToWireValue(const scripting::Value& value) {
    WireValue wire;
    wire.type = value.Type();
    switch (value.Type()) {
        case TypeCode::Bool:
            wire.boolValue = value.AsBool();
            break;
        case TypeCode::Integer:
            wire.integerValue = value.AsInteger();
            break;
        case TypeCode::Real:
            wire.realValue = value.AsReal();
            break;
        case TypeCode::Text:
            wire.text = base::Utf16ToUtf8(value.AsText());
            break;
        case TypeCode::Window:
            // Goes through the pointer-sized unsigned type, so a 32-bit handle is widened with
            // zeros and not with its sign.
            wire.window = static_cast<std::uint64_t>(static_cast<std::uintptr_t>(value.AsWindow()));
            break;
        case TypeCode::Any:
            break;  // no Value has it
    }
    return wire;
}

// The reverse of ToWireValue. A type that no value can have becomes integer 0, so the caller gets
// a usable value in every case.
scripting::Value FromWireValue(const WireValue& value) {
    switch (value.type) {
        case TypeCode::Bool:
            return scripting::Value::Bool(value.boolValue);
        case TypeCode::Integer:
            return scripting::Value::Integer(value.integerValue);
        case TypeCode::Real:
            return scripting::Value::Real(value.realValue);
        case TypeCode::Text:
            return scripting::Value::Text(base::Utf8ToUtf16(value.text));
        case TypeCode::Window:
            return scripting::Value::Window(
                static_cast<scripting::WindowHandle>(static_cast<std::uintptr_t>(value.window)));
        case TypeCode::Any:
            break;
    }
    return scripting::Value::Integer(0);
}

// Writes a tag byte and then the value: boolean true is 0, 1, and integer -1 is tag 1 followed by
// eight 0xFF bytes. The tags are literals here and in ReadWireValue's switch, so the two must be
// changed together. False means the value cannot be sent.
bool WriteWireValue(PluginMessageWriter& writer, const WireValue& value) {
    switch (value.type) {
        case TypeCode::Bool:
            writer.U8(0).U8(value.boolValue ? 1 : 0);
            return true;
        case TypeCode::Integer:
            writer.U8(1);
            WriteU64(writer, static_cast<std::uint64_t>(value.integerValue));
            return true;
        case TypeCode::Real:
            writer.U8(2);
            WriteU64(writer, std::bit_cast<std::uint64_t>(value.realValue));
            return true;
        case TypeCode::Text:
            // Tested ahead of the tag, so a refused text does not leave a lone tag byte in the
            // message.
            if (value.text.size() > kMaxWireTextBytes) return false;
            writer.U8(3);
            return WriteText(writer, value.text, kMaxWireTextBytes);
        case TypeCode::Window:
            writer.U8(4);
            WriteU64(writer, value.window);
            return true;
        case TypeCode::Any:
            break;
    }
    return false;
}

// Reads one tagged value at offset and moves offset past it only on success, so a caller can go on
// from there or compare it with the payload's end. The caller chooses the text limit, since
// different messages allow different lengths.
std::optional<WireValue> ReadWireValue(std::span<const std::uint8_t> bytes, std::size_t& offset,
                                       std::size_t maxTextBytes) {
    if (offset > bytes.size()) return std::nullopt;
    PayloadReader reader(bytes, offset);
    std::uint8_t code = 0;
    if (!reader.U8(code)) return std::nullopt;
    WireValue value;
    std::uint64_t bits = 0;
    switch (code) {
        case 0: {
            std::uint8_t flag = 0;
            // A flag other than 0 or 1 is refused instead of being taken as true.
            if (!reader.U8(flag) || flag > 1) return std::nullopt;
            value.type = TypeCode::Bool;
            value.boolValue = flag == 1;
            break;
        }
        case 1:
            if (!reader.U64(bits)) return std::nullopt;
            value.type = TypeCode::Integer;
            value.integerValue = static_cast<std::int64_t>(bits);
            break;
        case 2:
            if (!reader.U64(bits)) return std::nullopt;
            value.type = TypeCode::Real;
            // Takes the eight bytes as the double's bit pattern, so infinities and NaN come
            // through unchanged.
            value.realValue = std::bit_cast<double>(bits);
            break;
        case 3:
            if (!reader.Text(value.text, maxTextBytes)) return std::nullopt;
            value.type = TypeCode::Text;
            break;
        case 4:
            if (!reader.U64(value.window)) return std::nullopt;
            value.type = TypeCode::Window;
            break;
        default:
            return std::nullopt;  // 5 (Any) is a declared type, never a value
    }
    offset = reader.Offset();
    return value;
}

// Copies what a plugin may learn about the run that calls its engine. The names are set before the
// switch, so they are present even for a kind without fields and on the early return for older
// plugins. The kind is stored last: that early return leaves it at its default, which keeps it in
// step with the missing event fields.
EngineRunContext EngineRunContextFrom(const config::TriggerContext& context, std::uint16_t protocolVersion) {
    using config::TriggerKind;
    EngineRunContext run;
    run.actionName = base::Utf16ToUtf8(context.action_name);
    run.applicationGroupName = base::Utf16ToUtf8(context.application_group_name);
    switch (context.kind) {
        case TriggerKind::None:
            break;
        case TriggerKind::Gesture:
            run.gestureName = base::Utf16ToUtf8(context.gesture_name);
            run.mouseButton = WireButton(context.gesture_button);
            // The order is start point, end point, then the left, top, right and bottom bounds.
            // WriteEngineRunContext sends the array in this order.
            run.coordinates = {context.gesture_start_x,     context.gesture_start_y,   context.gesture_end_x,
                               context.gesture_end_y,       context.gesture_bounds_left, context.gesture_bounds_top,
                               context.gesture_bounds_right, context.gesture_bounds_bottom};
            run.window = HandleBits(context.gesture_window);
            break;
        case TriggerKind::MouseButton:
            run.mouseButton = WireButton(context.mouse_button);
            run.buttonReleased = context.mouse_released;
            // A mouse or wheel trigger has a single point, so it uses the first two entries, the
            // same two that are written for it.
            run.coordinates[0] = context.mouse_x;
            run.coordinates[1] = context.mouse_y;
            run.window = HandleBits(context.mouse_window);
            break;
        case TriggerKind::Wheel:
            run.horizontalWheel = context.wheel_horizontal;
            run.wheelDelta = context.wheel_delta;
            run.coordinates[0] = context.wheel_x;
            run.coordinates[1] = context.wheel_y;
            run.window = HandleBits(context.wheel_window);
            break;
        case TriggerKind::TextExpansion:
            run.expansionPattern = base::Utf16ToUtf8(context.expansion_pattern);
            run.window = HandleBits(context.expansion_window);
            break;
        case TriggerKind::Hotkey:
            run.hotkeyVirtualKey = context.hotkey_virtual_key;
            // Masked before narrowing, so modifier bits outside the keyboard set do not reach the
            // plugin.
            run.hotkeyModifiers = static_cast<std::uint16_t>(context.hotkey_modifiers & config::kKeyboardModifiers);
            run.window = HandleBits(context.hotkey_window);
            break;
        case TriggerKind::FolderWatch:
            run.watchName = base::Utf16ToUtf8(context.watch_name);
            run.watchAction = base::Utf16ToUtf8(context.watch_action);
            run.watchPath = base::Utf16ToUtf8(context.watch_path);
            break;
        case TriggerKind::SerialMonitor:
            run.serialMonitorName = base::Utf16ToUtf8(context.serial_monitor_name);
            run.serialPortName = base::Utf16ToUtf8(context.serial_port_name);
            run.serialLine = base::Utf16ToUtf8(context.serial_line);
            break;
        case TriggerKind::PluginEvent:
            // A version-1 plugin cannot read the event fields: it learns only that an action ran.
            if (protocolVersion < 2) return run;
            run.pluginEventSource = base::Utf16ToUtf8(context.plugin_event_source);
            run.pluginEventName = base::Utf16ToUtf8(context.plugin_event_name);
            for (const config::PluginEventValue& value : context.plugin_event_values) {
                // Keeps the first values and drops the rest, since the writer refuses a run that
                // has more. The test looks at values already stored, so one skipped for an unknown
                // type does not use up a place.
                if (run.pluginEventValues.size() == kMaxEngineEventValues) break;
                if (std::optional<WireValue> wire = EventValueOnWire(value))
                    run.pluginEventValues.push_back(std::move(*wire));
            }
            run.window = HandleBits(context.plugin_event_window);
            break;
    }
    // A kind this record has no fields for travels as 0, with the names.
    const auto kind = static_cast<std::uint8_t>(context.kind);
    if (kind <= kHighestTriggerKind) run.triggerKind = kind;
    return run;
}

// Writes the kind, the two names and then the fields of that kind. On false the writer may already
// hold part of the record, so the caller must throw the message away, as BuildEngineRun does.
bool WriteEngineRunContext(PluginMessageWriter& writer, const EngineRunContext& context) {
    // The byte sent and the switch below use this same corrected kind, so the fields that follow
    // always match what the reader was told.
    const std::uint8_t kind = context.triggerKind <= kHighestTriggerKind ? context.triggerKind : 0;
    writer.U8(kind);
    if (!WriteText(writer, context.actionName, kMaxEngineContextTextBytes) ||
        !WriteText(writer, context.applicationGroupName, kMaxEngineContextTextBytes))
        return false;
    const auto text = [&writer](const std::string& field) {
        return WriteText(writer, field, kMaxEngineContextTextBytes);
    };
    switch (static_cast<config::TriggerKind>(kind)) {
        case config::TriggerKind::None:
            return true;
        case config::TriggerKind::Gesture:
            if (!text(context.gestureName)) return false;
            writer.U8(context.mouseButton);
            for (const std::int32_t coordinate : context.coordinates) writer.I32(coordinate);
            WriteU64(writer, context.window);
            return true;
        case config::TriggerKind::MouseButton:
            // Button, released flag, x, y, window: the fields carry no tags, so their order and
            // widths are the format.
            writer.U8(context.mouseButton).U8(context.buttonReleased ? 1 : 0);
            writer.I32(context.coordinates[0]).I32(context.coordinates[1]);
            WriteU64(writer, context.window);
            return true;
        case config::TriggerKind::Wheel:
            writer.U8(context.horizontalWheel ? 1 : 0).I16(context.wheelDelta);
            writer.I32(context.coordinates[0]).I32(context.coordinates[1]);
            WriteU64(writer, context.window);
            return true;
        case config::TriggerKind::TextExpansion:
            if (!text(context.expansionPattern)) return false;
            WriteU64(writer, context.window);
            return true;
        case config::TriggerKind::Hotkey:
            writer.U32(context.hotkeyVirtualKey).U16(context.hotkeyModifiers);
            WriteU64(writer, context.window);
            return true;
        case config::TriggerKind::FolderWatch:
            // The operands are written from left to right, which fixes the field order; the first
            // one that is too long ends the writing.
            return text(context.watchName) && text(context.watchAction) && text(context.watchPath);
        case config::TriggerKind::SerialMonitor:
            return text(context.serialMonitorName) && text(context.serialPortName) && text(context.serialLine);
        case config::TriggerKind::PluginEvent:
            if (!text(context.pluginEventSource) || !text(context.pluginEventName)) return false;
            // Refused rather than cut, because the count goes out as one byte and must equal the
            // number of values that follow. A context made by EngineRunContextFrom is already
            // within the limit.
            if (context.pluginEventValues.size() > kMaxEngineEventValues) return false;
            writer.U8(static_cast<std::uint8_t>(context.pluginEventValues.size()));
            for (const WireValue& value : context.pluginEventValues) {
                // Event texts have a limit of their own, which WriteWireValue does not know: it
                // tests the general one.
                if (value.type == TypeCode::Text && value.text.size() > kMaxEngineEventTextBytes) return false;
                if (!WriteWireValue(writer, value)) return false;
            }
            WriteU64(writer, context.window);
            return true;
    }
    return false;  // unreachable: the kind was brought into 0-8 above
}

// Packs the call id, the builtin's index, an argument count of one byte and the tagged arguments.
// Too many arguments, one that cannot be written, or an oversized total gives an empty vector, so
// the caller must test for that before sending.
std::vector<std::uint8_t> BuildBuiltinCall(std::uint32_t callId, std::uint16_t builtinIndex,
                                           std::span<const WireValue> arguments) {
    if (arguments.size() > kMaxBuiltinCallArguments) return {};
    PluginMessageWriter writer(PresentationMessageType::BuiltinCall);
    writer.U32(callId).U16(builtinIndex).U8(static_cast<std::uint8_t>(arguments.size()));
    for (const WireValue& argument : arguments) {
        if (!WriteWireValue(writer, argument)) return {};
    }
    return Sized(writer);
}

std::vector<std::uint8_t> BuildCallCancel(std::uint32_t callId) {
    PluginMessageWriter writer(PresentationMessageType::CallCancel);
    writer.U32(callId);
    return writer.Finish();
}

// Packs the call id, the run context and the script text. If either the context or the script
// breaks a limit, nothing is sent in part: the result is empty.
std::vector<std::uint8_t> BuildEngineRun(std::uint32_t callId, const EngineRunContext& context,
                                         std::string_view scriptUtf8) {
    PluginMessageWriter writer(PresentationMessageType::EngineRun);
    // Saves reallocations for a long script; 64 is an allowance for the rest and not a limit.
    writer.Reserve(64 + scriptUtf8.size());
    writer.U32(callId);
    if (!WriteEngineRunContext(writer, context) || !WriteText(writer, scriptUtf8, kMaxWireTextBytes)) return {};
    return Sized(writer);
}

// The byte after the id tells the two kinds of answer apart: 1 is followed by a tagged value, 0 by
// an error text as in BuildCallbackAnswerError.
std::vector<std::uint8_t> BuildCallbackAnswerValue(std::uint32_t callbackId, const WireValue& value) {
    PluginMessageWriter writer(PresentationMessageType::CallbackAnswer);
    writer.U32(callbackId).U8(1);
    if (!WriteWireValue(writer, value)) return {};
    return Sized(writer);
}

// An overlong error is shortened on a whole character first, so the answer still goes out with the
// start of the text.
std::vector<std::uint8_t> BuildCallbackAnswerError(std::uint32_t callbackId, std::string_view errorUtf8) {
    PluginMessageWriter writer(PresentationMessageType::CallbackAnswer);
    writer.U32(callbackId).U8(0);
    (void)WriteText(writer, CutUtf8(errorUtf8, kMaxCallbackAnswerErrorBytes), kMaxCallbackAnswerErrorBytes);
    return writer.Finish();
}

// Reads the call id and a flag, then an error text for 0 or a tagged value for 1. Other flags, a
// field cut short and trailing bytes all give nothing, so a caller never sees a half-filled
// result.
std::optional<CallResultMessage> DecodeCallResult(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload, 0);
    CallResultMessage result;
    std::uint8_t ok = 0;
    if (!reader.U32(result.callId) || !reader.U8(ok)) return std::nullopt;
    // ReadWireValue works on the payload with its own reader, so the position is handed over here
    // and comes back moved past the value.
    std::size_t offset = reader.Offset();
    if (ok == 0) {
        if (!reader.Text(result.error, kMaxCallErrorBytes) || !reader.AtEnd()) return std::nullopt;
        return result;
    }
    if (ok != 1) return std::nullopt;
    std::optional<WireValue> value = ReadWireValue(payload, offset, kMaxCallTextValueBytes);
    if (!value || offset != payload.size()) return std::nullopt;
    result.ok = true;
    result.value = std::move(*value);
    return result;
}

// One line of text for a call. A line above the limit is refused whole, not cut.
std::optional<CallTextMessage> DecodeCallText(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload, 0);
    CallTextMessage text;
    if (!reader.U32(text.callId) || !reader.Text(text.line, kMaxCallTextLineBytes) || !reader.AtEnd())
        return std::nullopt;
    return text;
}

// Carries two ids: that of the call and that of the callback, the second being what the answer
// builders take to name the request.
std::optional<CallbackRequestMessage> DecodeCallbackRequest(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload, 0);
    CallbackRequestMessage request;
    if (!reader.U32(request.callId) || !reader.U32(request.callbackId) ||
        !reader.Text(request.script, kMaxCallbackScriptBytes) || !reader.AtEnd())
        return std::nullopt;
    return request;
}

// Shortens to at most maxBytes without splitting a character, and returns a view into the input.
// Cutting the bytes 61 C3 A9 to 2 finds C3 one byte back, which needs two bytes, so the cut moves
// to 1 and leaves 61. Cutting E2 82 AC to 2 leaves nothing. A maxBytes of 0 skips the loop and
// gives an empty view.
std::string_view CutUtf8(std::string_view utf8Text, std::size_t maxBytes) noexcept {
    if (utf8Text.size() <= maxBytes) return utf8Text;
    std::size_t end = maxBytes;
    // The character the cut falls into starts at most three bytes before it.
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        const auto byte = static_cast<unsigned char>(utf8Text[end - back]);
        // A byte of the form 10xxxxxx continues a character, so the search goes on towards its
        // first byte.
        if ((byte & 0xC0) == 0x80) continue;
        // The first byte tells how long the character is. Values from 0xF8 up start no valid
        // character and count as single bytes, so they are kept.
        const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : byte < 0xF8 ? 4 : 1;
        // The character has back bytes in front of the cut; if it needs more, it is dropped whole,
        // and if it is complete, the cut stays at maxBytes.
        if (length > back) end -= back;
        break;
    }
    return utf8Text.substr(0, end);
}

}  // namespace vn::app::extension
