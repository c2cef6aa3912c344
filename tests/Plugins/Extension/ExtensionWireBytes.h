/*
 * Writes integers low byte first into a growing buffer and reads them back. ByteBuilder collects a
 * payload, and Message puts the 4-byte header in front of it. The CallResult, CallText and
 * CallbackRequest helpers return payloads alone, as the decoders take them, while MessageU32 reads
 * from a whole message.
 */
#pragma once
// The extension messages as a plugin writes and reads them, built byte by byte from the wire tables and
// independent of the host's encoder, so the tests compare the host's bytes against the format itself.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn::app::extension::testing {

using Bytes = std::vector<std::uint8_t>;

// The append methods return the builder, so calls can be chained. Values are cut to the width of
// the field without a check.
class ByteBuilder {
public:
    ByteBuilder& U8(std::uint64_t value) { return Le(value, 1); }
    ByteBuilder& U16(std::uint64_t value) { return Le(value, 2); }
    ByteBuilder& U32(std::uint64_t value) { return Le(value, 4); }
    ByteBuilder& U64(std::uint64_t value) { return Le(value, 8); }
    // Signed values are written in two's complement: -120 becomes 0xFF88 and goes out as 88 FF.
    ByteBuilder& I16(std::int16_t value) { return Le(static_cast<std::uint16_t>(value), 2); }
    ByteBuilder& I32(std::int32_t value) { return Le(static_cast<std::uint32_t>(value), 4); }
    ByteBuilder& I64(std::int64_t value) { return Le(static_cast<std::uint64_t>(value), 8); }
    ByteBuilder& F64(double value) { return Le(std::bit_cast<std::uint64_t>(value), 8); }
    ByteBuilder& Raw(std::string_view bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A u16 byte count and the bytes.
    ByteBuilder& Text(std::string_view utf8) { return U16(utf8.size()).Raw(utf8); }

    // Refers into the builder, so a result taken from a temporary builder must be copied within
    // the same expression, as the helpers below do by returning Bytes.
    const Bytes& Payload() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }
    // The whole message: length, kind, version byte 2, payload.
    Bytes Message(std::uint8_t kind) const {
        // The length counts the payload only: 300 bytes give 0x2C, 0x01.
        Bytes message{static_cast<std::uint8_t>(bytes_.size()), static_cast<std::uint8_t>(bytes_.size() >> 8), kind, 2};
        message.insert(message.end(), bytes_.begin(), bytes_.end());
        return message;
    }

private:
    ByteBuilder& Le(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes bytes_;
};

// The 1 marks success; `value` must already begin with its type code.
inline Bytes CallResultOk(std::uint32_t callId, const ByteBuilder& value) {
    ByteBuilder b;
    b.U32(callId).U8(1);
    b.Raw({reinterpret_cast<const char*>(value.Payload().data()), value.Payload().size()});
    return b.Payload();
}
inline Bytes CallResultInteger(std::uint32_t callId, std::int64_t value) {
    return CallResultOk(callId, ByteBuilder().U8(1).I64(value));
}
inline Bytes CallResultText(std::uint32_t callId, std::string_view text) {
    return CallResultOk(callId, ByteBuilder().U8(3).Text(text));
}
// A 0 in place of the success mark, and then the error text with no type code.
inline Bytes CallResultError(std::uint32_t callId, std::string_view error) {
    return ByteBuilder().U32(callId).U8(0).Text(error).Payload();
}
inline Bytes CallText(std::uint32_t callId, std::string_view line) {
    return ByteBuilder().U32(callId).Text(line).Payload();
}
inline Bytes CallbackRequest(std::uint32_t callId, std::uint32_t callbackId, std::string_view script) {
    return ByteBuilder().U32(callId).U32(callbackId).Text(script).Payload();
}

// The offset counts from the end of the 4-byte header, so 0 reads bytes 4 to 7. The caller must
// know that the message is long enough.
inline std::uint32_t MessageU32(std::span<const std::uint8_t> message, std::size_t payloadOffset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(message[4 + payloadOffset + i]) << (8 * i);
    return value;
}

}  // namespace vn::app::extension::testing
