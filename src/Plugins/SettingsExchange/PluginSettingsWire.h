#pragma once
// The settings exchange between the configuration window and a plugin, as it travels: the tagged
// setting value, the request body (which the window sends over the control channel and the host
// forwards as kind 0x4B with a sequence number in front) and the kind 0x4C reply, whose bytes after
// the sequence go back to the window unchanged. The program never interprets a setting; it checks
// every field so that only well-formed messages cross in either direction.
//
// Every integer is little-endian; a text is a u16 byte length and that many bytes; a key is a text of
// 1 to 64 bytes of a-z, 0-9 and '_'; "UTF-8" means well-formed (no overlong forms, no surrogates,
// nothing above U+10FFFF).
//   tagged value   u8 tag; 0 u8 (0 or 1), 1 i64, 2 f64 (not NaN), 3 i32, 4-6 UTF-8 text (<= 2,048);
//                  7, 8 and above have no value form
//   request body   u8 operation; 1 nothing; 2 key, u16 first index; 3 key, tagged value; 4 key
//   0x4B           u32 sequence; request body. At most 32,768 bytes with the header.
//   0x4C           u32 sequence; u8 operation (1-4); u8 status (0-5); a body only for status 0 and 4:
//     1  u16 page count (<= 256); per page: key; UTF-8 title (<= 512); i32 number; text second key
//        (empty or a key); u8 flag (0 or 1)
//     2  u16 total (<= 1,024); u16 first; u16 count (first + count <= total; 0 only when total is 0);
//        count setting descriptors:
//          u8 type (0-8); text key (<= 64); UTF-8 label (<= 512); types 7 and 8 end there and have an
//          empty key; types 0-6 have a key, then f64 minimum; f64 maximum (neither NaN, maximum not
//          below minimum); u8 hint (any); u8 options (only bit 0); u8 choice count (<= 64, not 0
//          exactly when the type is 6); per choice UTF-8 value (<= 2,048) and UTF-8 label (<= 512);
//          default and current tagged values, both of the type's tag
//     3  tagged value
//     4  nothing
// Anything that breaks a rule, or leaves bytes after its last field, is refused whole.
//
// Thread: any (pure functions; a reader belongs to its caller).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn::app::settings_exchange {

// Value tags. Setting types in descriptors use the same numbers: types 0-6 hold a value of the same
// tag, 7 and 8 are items without a key or a value. Tags 4, 5 and 6 all carry a text; how the window
// shows each type is agreed between it and the plugin.
inline constexpr std::uint8_t kTagBool = 0;
inline constexpr std::uint8_t kTagInt64 = 1;
inline constexpr std::uint8_t kTagDouble = 2;
inline constexpr std::uint8_t kTagInt32 = 3;
inline constexpr std::uint8_t kFirstTextTag = 4;
inline constexpr std::uint8_t kLastValueTag = 6;
inline constexpr std::uint8_t kChoiceType = 6;  // the one type whose descriptor lists choices
inline constexpr std::uint8_t kLastSettingType = 8;

inline constexpr std::size_t kMaxKeyBytes = 64;
inline constexpr std::size_t kMaxValueTextBytes = 2048;
inline constexpr std::size_t kMaxLabelBytes = 512;  // page titles, setting and choice labels
inline constexpr std::size_t kMaxPages = 256;
inline constexpr std::size_t kMaxSettingsTotal = 1024;
inline constexpr std::size_t kMaxChoices = 64;
inline constexpr std::uint8_t kMaxReplyStatus = 5;

// One setting value. Only the field of the tag is meaningful: boolValue for 0, integerValue for 1,
// realValue for 2, integer32Value for 3, text (UTF-8) for 4 to 6.
struct TaggedSettingValue {
    std::uint8_t tag = kTagBool;
    bool boolValue = false;
    std::int64_t integerValue = 0;
    double realValue = 0.0;
    std::int32_t integer32Value = 0;
    std::string text;

    bool operator==(const TaggedSettingValue&) const = default;
};

// Reads little-endian fields front to back. A read that would pass the end clears the ok flag, moves
// nothing and gives zero (an empty span); once the flag is clear every later read does the same, so a
// decoder can read a run of fields and test Ok() once after them.
class CheckedByteReader {
public:
    explicit CheckedByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::uint8_t U8() noexcept;
    std::uint16_t U16() noexcept;
    std::uint32_t U32() noexcept;
    std::int32_t I32() noexcept;
    std::int64_t I64() noexcept;
    double F64() noexcept;  // IEEE 754 double precision
    std::span<const std::uint8_t> Bytes(std::size_t count) noexcept;

    bool Ok() const noexcept { return ok_; }
    std::size_t Position() const noexcept { return position_; }
    // Ok and nothing left: a decoder's last test, so trailing bytes refuse a message.
    bool AtEnd() const noexcept { return ok_ && position_ == bytes_.size(); }

private:
    // The first of `count` bytes at the position, moving past them; null, clearing ok, when fewer are
    // left or ok is already clear.
    const std::uint8_t* Take(std::size_t count) noexcept;

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Reads one tag and its value. False for a tag of 7 or above, a bool byte other than 0 or 1, a NaN, a
// text over 2,048 bytes or not UTF-8, and when the value is cut short, which also clears the reader's
// ok flag; after false the position and `out` mean nothing and the caller drops what it was reading.
bool ReadTaggedSetting(CheckedByteReader& reader, TaggedSettingValue& out);

// 1 to 64 bytes, each a-z, 0-9 or '_'.
bool IsValidSettingKey(std::string_view key) noexcept;

enum class SettingOperation : std::uint8_t {
    ListPages = 1,     // the reply lists the settings pages
    DescribePage = 2,  // the reply describes the page's settings from the first index on
    SetValue = 3,      // the reply holds the value as the plugin now keeps it
    KeyOnly = 4,       // carries only a key; what it asks is agreed between the window and the plugin
};

// One request. The fields an operation does not carry are ignored: the key for ListPages, the first
// index except for DescribePage, the value except for SetValue.
struct PluginSettingRequest {
    std::uint32_t sequence = 0;  // the host's; a decoded body leaves it 0
    SettingOperation operation = SettingOperation::ListPages;
    std::string key;  // UTF-8
    std::uint16_t firstIndex = 0;
    TaggedSettingValue value;

    bool operator==(const PluginSettingRequest&) const = default;
};

// The whole kind 0x4B message (header included). Empty when the operation is not 1-4, a carried key
// is not a key, the value (SetValue) is one ReadTaggedSetting would refuse, or the message would pass
// 32,768 bytes: the exchange then reports the plugin unavailable.
std::vector<std::uint8_t> BuildSettingsRequest(const PluginSettingRequest& request);

// A request body as the configuration window sends it (operation byte first, no sequence), read with
// ReadTaggedSetting and to its last byte; none for any defect.
std::optional<PluginSettingRequest> DecodePluginSettingRequest(std::span<const std::uint8_t> body);

struct DecodedSettingsReply {
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> afterSequence;  // operation, status and body, exactly as received

    bool operator==(const DecodedSettingsReply&) const = default;
};

// A kind 0x4C payload (after the 4-byte header); none when any rule above is broken.
std::optional<DecodedSettingsReply> DecodeSettingsReply(std::span<const std::uint8_t> payload);

}  // namespace vn::app::settings_exchange
