#pragma once
// The control channel's wire, as the configuration window and this program share it: the 28-byte
// message header, the payload reader every request handler decodes with, the reply writer every handler
// answers with, and the hello's version rule.
//
// Integers are little-endian without gaps; a string is a u16 count of UTF-16 units and the units; a
// rectangle is four i32 (x, y, width, height). Each string field has its own maximum count.
//
// Thread: any (plain values; each reader and writer belongs to one request).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Diagnostic.h"

namespace vn::app::control {

inline constexpr std::size_t kHeaderSize = 28;
inline constexpr std::size_t kTokenSize = 16;
inline constexpr std::size_t kRegionSize = 32770;
inline constexpr std::size_t kMaxMessageSize = kRegionSize - 2;              // 32,768
inline constexpr std::size_t kMaxPayloadSize = kMaxMessageSize - kHeaderSize;  // 32,740
inline constexpr std::uint16_t kHighestVersion = 3;

using SessionToken = std::array<std::uint8_t, kTokenSize>;

struct ControlMessageHeader {
    std::uint32_t payloadLength = 0;
    std::uint16_t type = 0;
    std::uint16_t version = 0;
    SessionToken token{};
    std::uint32_t sequence = 0;

    bool operator==(const ControlMessageHeader&) const = default;
};

// The first 28 bytes of a message; none when there are fewer.
std::optional<ControlMessageHeader> ReadControlHeader(std::span<const std::uint8_t> message) noexcept;
void AppendControlHeader(std::vector<std::uint8_t>& out, const ControlMessageHeader& header);

struct ControlRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ControlRect&) const = default;
};

// Reads one request's payload. A read past the end (or a string longer than its field's maximum) fails
// the reader for good: every later read fails too and AtEnd stays false.
class ControlPayloadReader {
public:
    explicit ControlPayloadReader(std::span<const std::uint8_t> payload) noexcept : bytes_(payload) {}

    bool ReadU8(std::uint8_t& out) noexcept;
    bool ReadU16(std::uint16_t& out) noexcept;
    bool ReadU32(std::uint32_t& out) noexcept;
    bool ReadString(std::size_t maxCount, std::u16string& out);
    // Fails as its reads do; a width or height below 1 also gives false but leaves the reader usable.
    bool ReadRect(ControlRect& out) noexcept;
    // Whether the reader has not failed and every byte was read: trailing bytes make a request invalid.
    bool AtEnd() const noexcept { return ok_ && position_ == bytes_.size(); }
    bool Ok() const noexcept { return ok_; }

private:
    bool Take(std::size_t count, std::span<const std::uint8_t>& out) noexcept;

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// A payload of exactly one byte, or of exactly four.
std::optional<std::uint8_t> ReadExactU8(std::span<const std::uint8_t> payload) noexcept;
std::optional<std::uint32_t> ReadExactU32(std::span<const std::uint8_t> payload) noexcept;

// Writes one reply into the handler's byte list, which Begin empties. A string longer than its field's
// maximum is cut, never refused.
class ControlReplyWriter {
public:
    explicit ControlReplyWriter(std::vector<std::uint8_t>& reply) noexcept : reply_(reply) {}

    ControlReplyWriter& Begin();
    ControlReplyWriter& U8(std::uint8_t value);
    ControlReplyWriter& U16(std::uint16_t value);
    ControlReplyWriter& U32(std::uint32_t value);
    ControlReplyWriter& U64(std::uint64_t value);
    ControlReplyWriter& Bytes(std::span<const std::uint8_t> bytes);
    ControlReplyWriter& WriteString(std::u16string_view text, std::size_t maxCount);

private:
    std::vector<std::uint8_t>& reply_;
};

// The wire form of the problems found in a script (replies 77 and 89): the first 16 problems, each its
// code, line and column and at most 255 arguments, each cut to 128 units.
void WriteDiagnosticList(ControlReplyWriter& writer, std::span<const scripting::Diagnostic> problems);

// A request's text for a UTF-8 consumer: a non-empty text that converts to nothing becomes U+FFFD.
std::string ToUtf8OrReplacement(std::u16string_view text);

// The version both sides speak: min(client maximum, 3) when that is at least max(client minimum, 1),
// else 0 (no common version).
std::uint16_t NegotiateControlVersion(std::uint16_t clientMinimum, std::uint16_t clientMaximum) noexcept;

}  // namespace vn::app::control
