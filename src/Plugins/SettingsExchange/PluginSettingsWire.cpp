/*
 * Builds settings requests, and checks requests and replies byte by byte before they are used
 * further. CheckedByteReader carries the decoding: once a read runs past the end it stays failed
 * and yields zeros, so the helpers can read several fields and test Ok afterwards. Both decoders
 * then require the input to be used up exactly. A reply is walked only to validate it and is
 * handed on as raw bytes, while a request is decoded into its own fields. Reading and writing of
 * keys and values apply the same limits, so a request built here also passes the decoder.
 */
#include "Plugins/SettingsExchange/PluginSettingsWire.h"

#include "Base/Text/Utf.h"

#include <bit>
#include <cmath>

#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app::settings_exchange {
namespace {

using presentation::PresentationMessageType;

// Header, sequence, operation, the longest key and the longest text value: every request that keeps
// its field limits fits one message many times over, so the size check below only matters should a
// limit ever grow.
constexpr std::size_t kLongestRequest = kMessageHeaderSize + 4 + 1 + 2 + kMaxKeyBytes + 1 + 2 + kMaxValueTextBytes;
static_assert(kLongestRequest <= kMaxMessageSize);


std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view AsText(std::span<const std::uint8_t> bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A range test, so it relies on the operation codes being contiguous from ListPages to KeyOnly. It
// has to run before a raw byte is cast and switched on.
bool IsOperation(std::uint8_t code) noexcept {
    return code >= static_cast<std::uint8_t>(SettingOperation::ListPages) &&
           code <= static_cast<std::uint8_t>(SettingOperation::KeyOnly);
}

// Text tags form a range rather than a single value, which is why they are handled before the
// switch when a value is read or written.
bool IsTextTag(std::uint8_t tag) noexcept { return tag >= kFirstTextTag && tag <= kLastValueTag; }

// Only these two statuses come with the operation's body; what any status means is the window's.
bool StatusCarriesBody(std::uint8_t status) noexcept { return status == 0 || status == 4; }

// A u16-counted text of at most maxBytes. The view points into the reader's bytes.
bool ReadText(CheckedByteReader& reader, std::size_t maxBytes, std::string_view& text) noexcept {
    // If this read fails, length is 0 and passes the limit; the final Ok() is what reports the
    // truncated input.
    const std::size_t length = reader.U16();
    if (length > maxBytes) return false;
    text = AsText(reader.Bytes(length));
    return reader.Ok();
}

bool ReadUtf8Text(CheckedByteReader& reader, std::size_t maxBytes, std::string_view& text) noexcept {
    // The limit counts bytes, not characters.
    return ReadText(reader, maxBytes, text) && base::IsWellFormedUtf8(text);
}

bool ReadKey(CheckedByteReader& reader, std::string_view& key) noexcept {
    return ReadText(reader, kMaxKeyBytes, key) && IsValidSettingKey(key);
}

bool ReadPageRecord(CheckedByteReader& reader) noexcept {
    std::string_view key, title, secondKey;
    if (!ReadKey(reader, key) || !ReadUtf8Text(reader, kMaxLabelBytes, title)) return false;
    (void)reader.I32();  // the page's number: the window's business
    // The second key is optional: empty means none, but one that is present must follow the same
    // key rules.
    if (!ReadText(reader, kMaxKeyBytes, secondKey) || (!secondKey.empty() && !IsValidSettingKey(secondKey)))
        return false;
    // A missing byte reads as 0 and would pass as a valid flag, hence the extra Ok().
    return reader.U8() <= 1 && reader.Ok();
}

bool ReadPageList(CheckedByteReader& reader) noexcept {
    const std::uint16_t count = reader.U16();
    if (count > kMaxPages) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!ReadPageRecord(reader)) return false;
    }
    // An empty list is valid. A count that could not be read also arrives as 0 and skips the loop,
    // and Ok() tells the two apart.
    return reader.Ok();
}

bool ReadSettingDescriptor(CheckedByteReader& reader) {
    const std::uint8_t type = reader.U8();
    std::string_view key, label;
    // An item's key must be empty, so the key is read here without the rules of ReadKey; value
    // types are checked separately below.
    if (type > kLastSettingType || !ReadText(reader, kMaxKeyBytes, key) || !ReadUtf8Text(reader, kMaxLabelBytes, label))
        return false;
    if (type > kLastValueTag) return key.empty();  // an item: no key, no range, no values
    if (!IsValidSettingKey(key)) return false;

    // Truncation from here on is not tested at once. The reader stays failed, so the default value
    // read at the end is refused.
    const double minimum = reader.F64();
    const double maximum = reader.F64();
    (void)reader.U8();  // the hint passes through whatever it is
    const std::uint8_t options = reader.U8();
    const std::uint8_t choices = reader.U8();
    // A NaN bound fails both comparisons, so `maximum >= minimum` refuses it too.
    if (!(maximum >= minimum) || options > 1 || choices > kMaxChoices) return false;
    // Choices must be present exactly when the type is the choice type: a choice setting with none
    // is refused, and so is another type that lists some.
    if ((choices != 0) != (type == kChoiceType)) return false;
    for (std::uint8_t i = 0; i < choices; ++i) {
        std::string_view value, choiceLabel;
        if (!ReadUtf8Text(reader, kMaxValueTextBytes, value) || !ReadUtf8Text(reader, kMaxLabelBytes, choiceLabel))
            return false;
    }
    // A setting's type and its value tag share one numbering, so both values must carry the
    // descriptor's own type as their tag.
    TaggedSettingValue defaultValue, currentValue;
    return ReadTaggedSetting(reader, defaultValue) && defaultValue.tag == type &&
           ReadTaggedSetting(reader, currentValue) && currentValue.tag == type;
}

bool ReadDescriptorPage(CheckedByteReader& reader) {
    const std::uint16_t total = reader.U16();
    const std::uint16_t first = reader.U16();
    const std::uint16_t count = reader.U16();
    // The sum is formed in size_t, so it cannot wrap at 65,535. With a total of 10, first 8 and
    // count 2 pass, while first 8 and count 3 are refused.
    if (!reader.Ok() || total > kMaxSettingsTotal || std::size_t{first} + count > total) return false;
    // A page with settings that answers with none would stall a window reading on from first + count.
    if (count == 0 && total != 0) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!ReadSettingDescriptor(reader)) return false;
    }
    return true;
}

bool ReadReplyBody(CheckedByteReader& reader, SettingOperation operation) {
    switch (operation) {
        case SettingOperation::ListPages:
            return ReadPageList(reader);
        case SettingOperation::DescribePage:
            return ReadDescriptorPage(reader);
        case SettingOperation::SetValue: {
            // The value is read only to check it and to move the reader past it;
            // DecodeSettingsReply returns the raw bytes.
            TaggedSettingValue value;
            return ReadTaggedSetting(reader, value);
        }
        case SettingOperation::KeyOnly:
            // No body belongs to this operation, so bytes that follow are left for the caller's
            // AtEnd check to refuse.
            return true;
    }
    return false;  // unreachable: the caller checked the operation
}

void WriteU64(PluginMessageWriter& writer, std::uint64_t value) {
    // Low half first, with U32 little-endian within each half, gives the byte order that I64 reads
    // back: 0x0102030405060708 goes out as 08 07 06 05 04 03 02 01.
    writer.U32(static_cast<std::uint32_t>(value)).U32(static_cast<std::uint32_t>(value >> 32));
}

bool WriteKey(PluginMessageWriter& writer, std::string_view key) {
    // The check also bounds the length: kMaxKeyBytes is part of kLongestRequest, which is asserted
    // to fit a message, so the cast to 16 bits cannot cut it. The same holds for text values.
    if (!IsValidSettingKey(key)) return false;
    writer.U16(static_cast<std::uint16_t>(key.size())).Bytes(AsBytes(key));
    return true;
}

// Writes exactly what ReadTaggedSetting accepts, so the plugin never sees a value the window could
// not have sent; false, leaving the writer partly written, for anything else.
bool WriteTaggedSetting(PluginMessageWriter& writer, const TaggedSettingValue& value) {
    if (IsTextTag(value.tag)) {
        if (value.text.size() > kMaxValueTextBytes || !base::IsWellFormedUtf8(value.text)) return false;
        writer.U8(value.tag).U16(static_cast<std::uint16_t>(value.text.size())).Bytes(AsBytes(value.text));
        return true;
    }
    switch (value.tag) {
        case kTagBool:
            writer.U8(value.tag).U8(value.boolValue ? 1 : 0);
            return true;
        case kTagInt64:
            writer.U8(value.tag);
            WriteU64(writer, static_cast<std::uint64_t>(value.integerValue));
            return true;
        case kTagDouble:
            // ReadTaggedSetting refuses NaN as well; infinities pass in both directions.
            if (std::isnan(value.realValue)) return false;
            writer.U8(value.tag);
            WriteU64(writer, std::bit_cast<std::uint64_t>(value.realValue));
            return true;
        case kTagInt32:
            writer.U8(value.tag).I32(value.integer32Value);
            return true;
        default:
            return false;  // 7 and 8 are items, never values; above 8 nothing
    }
}

}  // namespace

const std::uint8_t* CheckedByteReader::Take(std::size_t count) noexcept {
    // Comparing with the bytes left avoids the overflow that position_ + count could have, given
    // that position_ never passes the end. With 10 bytes and position 8, a request for 4 fails and
    // moves nothing; a later U8 fails too, although 2 bytes remain.
    if (!ok_ || bytes_.size() - position_ < count) {
        ok_ = false;
        return nullptr;
    }
    const std::uint8_t* first = bytes_.data() + position_;
    position_ += count;
    return first;
}

std::uint8_t CheckedByteReader::U8() noexcept {
    const std::uint8_t* at = Take(1);
    // The 0 returned on failure looks like real data, so callers must consult Ok() before trusting
    // it. The other number readers behave the same way.
    return at != nullptr ? at[0] : 0;
}

std::uint16_t CheckedByteReader::U16() noexcept {
    const std::uint8_t* at = Take(2);
    return at != nullptr ? static_cast<std::uint16_t>(at[0] | (at[1] << 8)) : 0;
}

std::uint32_t CheckedByteReader::U32() noexcept {
    const std::uint8_t* at = Take(4);
    if (at == nullptr) return 0;
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::int32_t CheckedByteReader::I32() noexcept { return static_cast<std::int32_t>(U32()); }

std::int64_t CheckedByteReader::I64() noexcept {
    const std::uint8_t* at = Take(8);
    if (at == nullptr) return 0;
    std::uint64_t value = 0;
    // Starts with the last byte, the most significant one, so each shift makes room for the next
    // lower byte.
    for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return static_cast<std::int64_t>(value);
}

double CheckedByteReader::F64() noexcept { return std::bit_cast<double>(I64()); }

std::span<const std::uint8_t> CheckedByteReader::Bytes(std::size_t count) noexcept {
    const std::uint8_t* at = Take(count);
    // An empty span can mean a failed read or a count of 0; only Ok() separates them.
    return at != nullptr ? std::span<const std::uint8_t>(at, count) : std::span<const std::uint8_t>();
}

bool ReadTaggedSetting(CheckedByteReader& reader, TaggedSettingValue& out) {
    // Clears what an earlier read left, so only the field that belongs to the new tag is filled.
    // After a false return, out may still hold the tag and a partial value.
    out = TaggedSettingValue{};
    out.tag = reader.U8();
    if (IsTextTag(out.tag)) {
        std::string_view text;
        if (!ReadUtf8Text(reader, kMaxValueTextBytes, text)) return false;
        // Copies the text, since the view points into the message bytes and the value may outlive
        // them.
        out.text.assign(text);
        return true;
    }
    switch (out.tag) {
        case kTagBool: {
            const std::uint8_t flag = reader.U8();
            out.boolValue = flag == 1;
            // Bytes other than 0 and 1 are refused rather than taken as true.
            return flag <= 1 && reader.Ok();
        }
        case kTagInt64:
            out.integerValue = reader.I64();
            return reader.Ok();
        case kTagDouble:
            out.realValue = reader.F64();
            return !std::isnan(out.realValue) && reader.Ok();  // infinities are values
        case kTagInt32:
            out.integer32Value = reader.I32();
            return reader.Ok();
        default:
            return false;  // 7 and 8 have no value form; nothing is defined above 8
    }
}

bool IsValidSettingKey(std::string_view key) noexcept {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    // Admits lowercase ASCII, digits and underscores only, so a valid key needs no separate UTF-8
    // check: "max_len2" passes, "Max" and "max-len" do not.
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::vector<std::uint8_t> BuildSettingsRequest(const PluginSettingRequest& request) {
    const auto code = static_cast<std::uint8_t>(request.operation);
    // Without this check an unknown code would match no case below, and a request with only
    // sequence and code would be sent.
    if (!IsOperation(code)) return {};
    PluginMessageWriter writer(PresentationMessageType::SettingsRequest);
    writer.U32(request.sequence).U8(code);
    switch (request.operation) {
        case SettingOperation::ListPages:
            break;
        case SettingOperation::DescribePage:
            // An empty vector is the only sign of failure. The writer may be partly filled at this
            // point, but it is local and is dropped with the return.
            if (!WriteKey(writer, request.key)) return {};
            writer.U16(request.firstIndex);
            break;
        case SettingOperation::SetValue:
            if (!WriteKey(writer, request.key) || !WriteTaggedSetting(writer, request.value)) return {};
            break;
        case SettingOperation::KeyOnly:
            if (!WriteKey(writer, request.key)) return {};
            break;
    }
    std::vector<std::uint8_t> message = writer.Finish();
    if (message.size() > kMaxMessageSize) return {};
    return message;
}

// The body begins at the operation code, without the sequence number, so request.sequence keeps
// its default here.
std::optional<PluginSettingRequest> DecodePluginSettingRequest(std::span<const std::uint8_t> body) {
    CheckedByteReader reader(body);
    const std::uint8_t code = reader.U8();
    if (!reader.Ok() || !IsOperation(code)) return std::nullopt;
    PluginSettingRequest request;
    request.operation = static_cast<SettingOperation>(code);
    std::string_view key;
    switch (request.operation) {
        case SettingOperation::ListPages:
            break;
        case SettingOperation::DescribePage:
            if (!ReadKey(reader, key)) return std::nullopt;
            request.firstIndex = reader.U16();
            break;
        case SettingOperation::SetValue:
            if (!ReadKey(reader, key) || !ReadTaggedSetting(reader, request.value)) return std::nullopt;
            break;
        case SettingOperation::KeyOnly:
            if (!ReadKey(reader, key)) return std::nullopt;
            break;
    }
    // Refuses leftover bytes as well as truncation, such as a firstIndex that could not be read in
    // full.
    if (!reader.AtEnd()) return std::nullopt;
    // key is a view into body, so it is copied into the request. For ListPages it is still empty.
    request.key.assign(key);
    return request;
}

std::optional<DecodedSettingsReply> DecodeSettingsReply(std::span<const std::uint8_t> payload) {
    CheckedByteReader reader(payload);
    const std::uint32_t sequence = reader.U32();
    const std::uint8_t operation = reader.U8();
    const std::uint8_t status = reader.U8();
    if (!reader.Ok() || !IsOperation(operation) || status > kMaxReplyStatus) return std::nullopt;
    // With a status that carries no body this is skipped, so such a reply must end right after its
    // 6 fixed bytes.
    if (StatusCarriesBody(status) && !ReadReplyBody(reader, static_cast<SettingOperation>(operation)))
        return std::nullopt;
    if (!reader.AtEnd()) return std::nullopt;
    // Drops the 4 sequence bytes, which are returned as a number, and keeps operation, status and
    // body: a 10-byte payload gives 6 bytes. The earlier reads prove that at least 6 bytes exist,
    // so begin() + 4 is in range.
    return DecodedSettingsReply{sequence, std::vector<std::uint8_t>(payload.begin() + 4, payload.end())};
}

}  // namespace vn::app::settings_exchange
