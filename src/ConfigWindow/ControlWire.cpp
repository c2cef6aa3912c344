/*
 * Converts between the control channel's bytes and C++ values, in both directions. Integers pass
 * through one pair of helpers that work by shifts, so the host's byte order never matters. On the
 * reading side every field goes through Take, which alone moves the position; a handler reads its
 * fields in wire order and then asks AtEnd. On the writing side values are appended to a byte list
 * the caller owns, so the order of the calls is the layout of the reply.
 */
#include "ConfigWindow/ControlWire.h"

#include <algorithm>
#include <cstring>

#include "Base/Text/Utf.h"

namespace vn::app::control {
namespace {

// Takes at most 8 bytes, since a shift by 64 or more is undefined. The bytes 34 12 give 0x1234.
std::uint64_t LoadLe(std::span<const std::uint8_t> bytes) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// Keeps the low count bytes and drops the rest: 0x12345 with a count of 2 appends 45 23.
void AppendLe(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// The payload length is returned as the message states it, not compared with the bytes present;
// that check is the caller's.
std::optional<ControlMessageHeader> ReadControlHeader(std::span<const std::uint8_t> message) noexcept {
    if (message.size() < kHeaderSize) return std::nullopt;
    ControlMessageHeader header;
    header.payloadLength = static_cast<std::uint32_t>(LoadLe(message.subspan(0, 4)));
    header.type = static_cast<std::uint16_t>(LoadLe(message.subspan(4, 2)));
    header.version = static_cast<std::uint16_t>(LoadLe(message.subspan(6, 2)));
    std::copy_n(message.begin() + 8, kTokenSize, header.token.begin());
    header.sequence = static_cast<std::uint32_t>(LoadLe(message.subspan(24, 4)));
    return header;
}

// The field order and widths must mirror ReadControlHeader: 4 + 2 + 2 + 16 + 4 = 28 bytes.
void AppendControlHeader(std::vector<std::uint8_t>& out, const ControlMessageHeader& header) {
    AppendLe(out, header.payloadLength, 4);
    AppendLe(out, header.type, 2);
    AppendLe(out, header.version, 2);
    out.insert(out.end(), header.token.begin(), header.token.end());
    AppendLe(out, header.sequence, 4);
}

bool ControlPayloadReader::Take(std::size_t count, std::span<const std::uint8_t>& out) noexcept {
    // The position never passes the size, so the subtraction cannot wrap, whereas position plus
    // count could overflow. With 10 bytes and the position at 8, a count of 4 fails because only 2
    // are left.
    if (!ok_ || bytes_.size() - position_ < count) {
        ok_ = false;
        return false;
    }
    // A view into the payload, not a copy.
    out = bytes_.subspan(position_, count);
    position_ += count;
    return true;
}

bool ControlPayloadReader::ReadU8(std::uint8_t& out) noexcept {
    std::span<const std::uint8_t> bytes;
    if (!Take(1, bytes)) return false;
    out = bytes[0];
    return true;
}

bool ControlPayloadReader::ReadU16(std::uint16_t& out) noexcept {
    std::span<const std::uint8_t> bytes;
    if (!Take(2, bytes)) return false;
    out = static_cast<std::uint16_t>(LoadLe(bytes));
    return true;
}

bool ControlPayloadReader::ReadU32(std::uint32_t& out) noexcept {
    std::span<const std::uint8_t> bytes;
    if (!Take(4, bytes)) return false;
    out = static_cast<std::uint32_t>(LoadLe(bytes));
    return true;
}

bool ControlPayloadReader::ReadString(std::size_t maxCount, std::u16string& out) {
    std::uint16_t count = 0;
    if (!ReadU16(count)) return false;
    // Checked before the units are taken, so a count above the field's maximum never sizes the
    // output, which stays as it was on failure.
    if (count > maxCount) {
        ok_ = false;
        return false;
    }
    std::span<const std::uint8_t> units;
    if (!Take(std::size_t{count} * 2, units)) return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    return true;
}

bool ControlPayloadReader::ReadRect(ControlRect& out) noexcept {
    std::uint32_t fields[4]{};
    for (std::uint32_t& field : fields)
        if (!ReadU32(field)) return false;
    // Assigned before the size check, so a rectangle refused for its width or height is still
    // stored in out; a failed read leaves out alone. The casts bring back negative values:
    // 0xFFFFFFFF becomes -1.
    out = {static_cast<std::int32_t>(fields[0]), static_cast<std::int32_t>(fields[1]), static_cast<std::int32_t>(fields[2]),
           static_cast<std::int32_t>(fields[3])};
    return out.width >= 1 && out.height >= 1;
}

std::optional<std::uint8_t> ReadExactU8(std::span<const std::uint8_t> payload) noexcept {
    if (payload.size() != 1) return std::nullopt;
    return payload[0];
}

std::optional<std::uint32_t> ReadExactU32(std::span<const std::uint8_t> payload) noexcept {
    if (payload.size() != 4) return std::nullopt;
    return static_cast<std::uint32_t>(LoadLe(payload));
}

ControlReplyWriter& ControlReplyWriter::Begin() {
    reply_.clear();
    return *this;
}

ControlReplyWriter& ControlReplyWriter::U8(std::uint8_t value) {
    reply_.push_back(value);
    return *this;
}

ControlReplyWriter& ControlReplyWriter::U16(std::uint16_t value) {
    AppendLe(reply_, value, 2);
    return *this;
}

ControlReplyWriter& ControlReplyWriter::U32(std::uint32_t value) {
    AppendLe(reply_, value, 4);
    return *this;
}

ControlReplyWriter& ControlReplyWriter::U64(std::uint64_t value) {
    AppendLe(reply_, value, 8);
    return *this;
}

// The bytes must not be a view of the reply itself, because a vector cannot insert its own range.
ControlReplyWriter& ControlReplyWriter::Bytes(std::span<const std::uint8_t> bytes) {
    reply_.insert(reply_.end(), bytes.begin(), bytes.end());
    return *this;
}

ControlReplyWriter& ControlReplyWriter::WriteString(std::u16string_view text, std::size_t maxCount) {
    // The 0xFFFF limit keeps the count within its u16 prefix: 70,000 units under a larger maximum
    // would otherwise be announced as 4,464.
    const std::size_t count = std::min({text.size(), maxCount, std::size_t{0xFFFF}});
    AppendLe(reply_, count, 2);
    for (std::size_t i = 0; i < count; ++i) AppendLe(reply_, text[i], 2);
    return *this;
}

// Appends without calling Begin, so the list follows whatever the reply already holds.
void WriteDiagnosticList(ControlReplyWriter& writer, std::span<const scripting::Diagnostic> problems) {
    constexpr std::size_t kMaxProblems = 16;
    constexpr std::size_t kMaxArguments = 255;
    constexpr std::size_t kMaxArgumentUnits = 128;
    const std::size_t count = std::min(problems.size(), kMaxProblems);
    writer.U16(static_cast<std::uint16_t>(count));
    for (const scripting::Diagnostic& problem : problems.first(count)) {
        writer.U16(problem.code).U32(problem.line).U32(problem.column);
        const std::size_t arguments = std::min(problem.arguments.size(), kMaxArguments);
        writer.U8(static_cast<std::uint8_t>(arguments));
        for (std::size_t i = 0; i < arguments; ++i) writer.WriteString(base::Utf8ToUtf16(problem.arguments[i]), kMaxArgumentUnits);
    }
}

std::string ToUtf8OrReplacement(std::u16string_view text) {
    std::string utf8 = base::Utf16ToUtf8(text);
    // An empty result from non-empty text means the conversion failed; the replacement keeps that
    // distinct from text that was empty.
    if (utf8.empty() && !text.empty()) utf8 = "\xEF\xBF\xBD";
    return utf8;
}

std::uint16_t NegotiateControlVersion(std::uint16_t clientMinimum, std::uint16_t clientMaximum) noexcept {
    const std::uint16_t version = std::min(clientMaximum, kHighestVersion);
    // A client range of 1 to 5 gives 3, while 4 to 6 gives 0 because 3 is below its minimum.
    // Raising the minimum to 1 makes a range of 0 to 0 count as no match.
    return version >= std::max<std::uint16_t>(clientMinimum, 1) ? version : 0;
}

}  // namespace vn::app::control
