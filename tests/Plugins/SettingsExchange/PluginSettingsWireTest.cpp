/*
 * Checks the settings exchange with a plugin at byte level: requests built and decoded, replies
 * decoded, and the checked reader and tagged values beneath them. Input is assembled with
 * ByteBuilder from small records whose defaults are well formed, so a row can break one rule at a
 * time. A descriptor or page record is encoded, put into a list and wrapped by Reply before it
 * reaches DecodeSettingsReply. Accepting and refusing tests meet at the limits, such as 64 and 65
 * choices. A refused request gives an empty message, a refused body or reply gives nullopt.
 */
#include "Plugins/SettingsExchange/PluginSettingsWire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Plugins/Extension/ExtensionWireBytes.h"

namespace vn::app::settings_exchange {
namespace {

using extension::testing::ByteBuilder;
using extension::testing::Bytes;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kLowestInt64 = std::numeric_limits<std::int64_t>::min();

// Lets finished bytes be passed to Raw. The view owns nothing, so a temporary given to it has to
// be used within the same expression.
std::string_view View(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Tagged values as the window and the plugin write them.
Bytes BoolBytes(std::uint8_t flag) { return ByteBuilder().U8(0).U8(flag).Take(); }
// The tag comes first and decides the form behind it: one byte for 0, eight for 1 and 2, four for
// 3, and for 4 to 6 a text preceded by its length in two bytes.
Bytes Int64Bytes(std::int64_t n) { return ByteBuilder().U8(1).I64(n).Take(); }
Bytes DoubleBytes(double d) { return ByteBuilder().U8(2).F64(d).Take(); }
Bytes Int32Bytes(std::int32_t n) { return ByteBuilder().U8(3).I32(n).Take(); }
Bytes TextBytes(std::uint8_t tag, std::string_view text) { return ByteBuilder().U8(tag).Text(text).Take(); }

// Sets the tag alone and leaves the value fields at their defaults. Used directly with 7, 8 or 9
// it gives a value that cannot be sent.
TaggedSettingValue Tagged(std::uint8_t tag) {
    TaggedSettingValue value;
    value.tag = tag;
    return value;
}
TaggedSettingValue Bool(bool flag) { auto v = Tagged(0); v.boolValue = flag; return v; }
TaggedSettingValue Int64(std::int64_t n) { auto v = Tagged(1); v.integerValue = n; return v; }
TaggedSettingValue Double(double d) { auto v = Tagged(2); v.realValue = d; return v; }
TaggedSettingValue Int32(std::int32_t n) { auto v = Tagged(3); v.integer32Value = n; return v; }
TaggedSettingValue Text(std::uint8_t tag, std::string text) { auto v = Tagged(tag); v.text = std::move(text); return v; }

PluginSettingRequest Request(SettingOperation operation, std::string key = "", std::uint16_t first = 0,
                             TaggedSettingValue value = {}) {
    // The sequence stays 0. The round-trip test relies on this, because a decoded body brings no
    // sequence back.
    return {0, operation, std::move(key), first, std::move(value)};
}

// Ill-formed UTF-8: U+D800 encoded as if it were a character, and '/' in two bytes.
const std::string kSurrogate = "a\xED\xA0\x80";
// The payload bits 00000 and 101111 make 0x2F. Accepting this form would give one character two
// spellings, which could slip past a comparison of bytes.
const std::string kOverlong = "\xC0\xAF";

TEST(PluginSettingsReader, AReadPastTheEndClearsOkAndEveryLaterReadGivesZero) {
    const Bytes three{1, 2, 3};
    // A read that does not fit takes nothing: U32 of three bytes leaves the position at 0, and I64
    // after one byte leaves it at 1. The failure then sticks, so a following U8 gives 0 although
    // bytes remain. A caller can therefore read several fields and look at Ok() once.
    const struct {
        const char* what;
        std::function<std::uint64_t(CheckedByteReader&)> reads;  // the last read's value
        std::uint64_t value;
        bool ok;
        std::size_t position;
    } kRows[] = {
        {"U16 then U8 to the end", [](CheckedByteReader& r) { (void)r.U16(); return r.U8(); }, 3, true, 3},
        {"U32 of three bytes", [](CheckedByteReader& r) { return r.U32(); }, 0, false, 0},
        {"U8 after a failed read", [](CheckedByteReader& r) { (void)r.U32(); return r.U8(); }, 0, false, 0},
        {"I64 after one byte", [](CheckedByteReader& r) { (void)r.U8(); return r.I64(); }, 0, false, 1},
        {"four bytes of three", [](CheckedByteReader& r) { return r.Bytes(4).size(); }, 0, false, 0},
        {"three bytes of three", [](CheckedByteReader& r) { return r.Bytes(3)[2]; }, 3, true, 3},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        CheckedByteReader reader(three);
        EXPECT_EQ(row.reads(reader), row.value);
        EXPECT_EQ(reader.Ok(), row.ok);
        EXPECT_EQ(reader.Position(), row.position);
        EXPECT_EQ(reader.AtEnd(), row.ok && row.position == three.size());
    }
}

TEST(PluginSettingsTaggedValue, EachTagReadsItsValueForm) {
    // Both infinities are accepted, while the next test refuses NaN. 2,048 bytes is the longest
    // text, counted in bytes and not in characters.
    const struct {
        const char* what;
        Bytes bytes;
        TaggedSettingValue expected;
    } kRows[] = {
        {"bool false", BoolBytes(0), Bool(false)},
        {"bool true", BoolBytes(1), Bool(true)},
        {"int64", Int64Bytes(kLowestInt64), Int64(kLowestInt64)},
        {"double", DoubleBytes(-1.5), Double(-1.5)},
        {"positive infinity", DoubleBytes(kInfinity), Double(kInfinity)},
        {"negative infinity", DoubleBytes(-kInfinity), Double(-kInfinity)},
        {"int32", Int32Bytes(-7), Int32(-7)},
        {"tag 4 text", TextBytes(4, "caf\xC3\xA9"), Text(4, "caf\xC3\xA9")},
        {"tag 5 empty text", TextBytes(5, ""), Text(5, "")},
        {"tag 6 four-byte character", TextBytes(6, "\xF0\x9F\x98\x80"), Text(6, "\xF0\x9F\x98\x80")},
        {"U+10FFFF", TextBytes(4, "\xF4\x8F\xBF\xBF"), Text(4, "\xF4\x8F\xBF\xBF")},
        {"2,048 bytes", TextBytes(4, std::string(2048, 't')), Text(4, std::string(2048, 't'))},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        CheckedByteReader reader(row.bytes);
        TaggedSettingValue value;
        EXPECT_TRUE(ReadTaggedSetting(reader, value));
        EXPECT_EQ(value, row.expected);
        // The value must use up its bytes exactly, since whatever follows it in a message is read
        // from this position.
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(PluginSettingsTaggedValue, InvalidOrCutShortValuesAreRefused) {
    // A value can fail in two ways. Bytes that are present but break a rule leave the reader good,
    // as with 2,049 bytes of text; missing bytes clear it, as with an int64 that has 4 + 2 + 1 = 7
    // of its 8. The signalling NaN is written as raw bits, because passing it through a double can
    // make it quiet.
    const struct {
        const char* what;
        Bytes bytes;
        bool readerOk;  // only a read past the end clears it
    } kRows[] = {
        {"bool 2", BoolBytes(2), true},
        {"NaN", DoubleBytes(kNaN), true},
        {"signalling NaN", ByteBuilder().U8(2).U64(0x7FF0000000000001ull).Take(), true},
        {"2,049 bytes", TextBytes(4, std::string(2049, 't')), true},
        {"encoded surrogate", TextBytes(5, kSurrogate), true},
        {"overlong slash", TextBytes(4, kOverlong), true},
        {"overlong three-byte form", TextBytes(4, "\xE0\x80\xAF"), true},
        {"above U+10FFFF", TextBytes(6, "\xF4\x90\x80\x80"), true},
        {"lead byte without its continuation", TextBytes(4, "a\xC3"), true},
        {"stray continuation byte", TextBytes(4, "\x80"), true},
        {"tag 7", ByteBuilder().U8(7).U8(0).Take(), true},
        {"tag 8", ByteBuilder().U8(8).Take(), true},
        {"tag 9", ByteBuilder().U8(9).I64(0).Take(), true},
        {"tag 255", ByteBuilder().U8(255).Take(), true},
        {"nothing at all", {}, false},
        {"bool without its byte", ByteBuilder().U8(0).Take(), false},
        {"int64 of seven bytes", ByteBuilder().U8(1).U32(0).U16(0).U8(0).Take(), false},
        {"int32 of two bytes", ByteBuilder().U8(3).U16(0).Take(), false},
        {"text shorter than its length", ByteBuilder().U8(4).U16(5).Raw("abc").Take(), false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        CheckedByteReader reader(row.bytes);
        TaggedSettingValue value;
        EXPECT_FALSE(ReadTaggedSetting(reader, value));
        EXPECT_EQ(reader.Ok(), row.readerOk);
    }
}

TEST(PluginSettingsRequest, EachOperationMatchesTheTableByteForByte) {
    const std::string key64(64, 'k');
    // Listing pages writes its operation byte and nothing more, so an invalid key or a value of
    // tag 7 in the request does not make it fail. The index 0x0102 has two different bytes, which
    // exposes a swapped byte order.
    const struct {
        const char* what;
        PluginSettingRequest request;
        Bytes body;  // after the sequence
    } kRows[] = {
        {"list pages", Request(SettingOperation::ListPages), ByteBuilder().U8(1).Take()},
        {"list pages ignores the other fields", Request(SettingOperation::ListPages, "Not A Key", 9, Tagged(7)),
         ByteBuilder().U8(1).Take()},
        {"describe a page", Request(SettingOperation::DescribePage, "general", 0x0102),
         ByteBuilder().U8(2).Text("general").U16(0x0102).Take()},
        {"64-byte key", Request(SettingOperation::DescribePage, key64), ByteBuilder().U8(2).Text(key64).U16(0).Take()},
        {"set a bool", Request(SettingOperation::SetValue, "enabled", 0, Bool(true)),
         ByteBuilder().U8(3).Text("enabled").Raw(View(BoolBytes(1))).Take()},
        {"set an int64", Request(SettingOperation::SetValue, "count_2", 0, Int64(-3)),
         ByteBuilder().U8(3).Text("count_2").Raw(View(Int64Bytes(-3))).Take()},
        {"set an infinite double", Request(SettingOperation::SetValue, "gain", 0, Double(-kInfinity)),
         ByteBuilder().U8(3).Text("gain").Raw(View(DoubleBytes(-kInfinity))).Take()},
        {"set an int32", Request(SettingOperation::SetValue, "delay_ms", 0, Int32(250)),
         ByteBuilder().U8(3).Text("delay_ms").Raw(View(Int32Bytes(250))).Take()},
        {"set a 2,048-byte text", Request(SettingOperation::SetValue, "name", 0, Text(6, std::string(2048, 'n'))),
         ByteBuilder().U8(3).Text("name").Raw(View(TextBytes(6, std::string(2048, 'n')))).Take()},
        {"operation 4", Request(SettingOperation::KeyOnly, "reset_all"), ByteBuilder().U8(4).Text("reset_all").Take()},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // The rows are const, so the sequence is set in a copy. Its four bytes differ, so a wrong
        // order would show.
        PluginSettingRequest request = row.request;
        request.sequence = 0xA1B2C3D4u;
        const Bytes message = BuildSettingsRequest(request);
        EXPECT_EQ(message, ByteBuilder().U32(0xA1B2C3D4u).Raw(View(row.body)).Message(0x4B));
        EXPECT_LE(message.size(), 32768u);
    }
}

TEST(PluginSettingsRequest, RequestsBreakingARuleBuildNoMessage) {
    // Keys have 1 to 64 bytes; the accepted ones in these tests use lower-case letters, digits and
    // underscores. A value is held to the limits that apply when it is read, so NaN, ill-formed
    // UTF-8 and the tags 7 to 9 are stopped before a message exists.
    const struct {
        const char* what;
        PluginSettingRequest request;
    } kRows[] = {
        {"empty key", Request(SettingOperation::DescribePage, "")},
        {"65-byte key", Request(SettingOperation::KeyOnly, std::string(65, 'k'))},
        {"capital in the key", Request(SettingOperation::KeyOnly, "Volume")},
        {"hyphen in the key", Request(SettingOperation::DescribePage, "sound-level")},
        {"non-ASCII key", Request(SettingOperation::SetValue, "caf\xC3\xA9", 0, Bool(true))},
        {"value of tag 7", Request(SettingOperation::SetValue, "item", 0, Tagged(7))},
        {"value of tag 8", Request(SettingOperation::SetValue, "item", 0, Tagged(8))},
        {"value of tag 9", Request(SettingOperation::SetValue, "item", 0, Tagged(9))},
        {"value text of 2,049 bytes", Request(SettingOperation::SetValue, "name", 0, Text(4, std::string(2049, 'n')))},
        {"value text with a surrogate", Request(SettingOperation::SetValue, "name", 0, Text(5, kSurrogate))},
        {"value text with an overlong form", Request(SettingOperation::SetValue, "name", 0, Text(5, kOverlong))},
        {"NaN value", Request(SettingOperation::SetValue, "gain", 0, Double(kNaN))},
        {"operation 0", Request(static_cast<SettingOperation>(0))},
        {"operation 5", Request(static_cast<SettingOperation>(5), "key")},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // Refusal shows as an empty result, with no partial message, so a caller has to test for
        // it before sending.
        EXPECT_TRUE(BuildSettingsRequest(row.request).empty());
    }
    // Within the field limits no request can pass 32,768 bytes: the longest one is 2,126.
    const PluginSettingRequest longest =
        Request(SettingOperation::SetValue, std::string(64, 'k'), 0, Text(4, std::string(2048, 'x')));
    // 4 bytes of header, 4 of sequence, 1 of operation, 2 + 64 of key, 1 of tag and 2 + 2048 of
    // text make 2126.
    EXPECT_EQ(BuildSettingsRequest(longest).size(), 2126u);
}

TEST(PluginSettingsRequestBody, BodiesReadBackAsTheEncoderWritesThem) {
    // A key may start with a digit or consist of underscores alone, and 65535 is the highest first
    // index that two bytes can hold.
    const PluginSettingRequest kRequests[] = {
        Request(SettingOperation::ListPages),
        Request(SettingOperation::DescribePage, "page_1", 65535),
        Request(SettingOperation::SetValue, "gain", 0, Double(kInfinity)),
        Request(SettingOperation::SetValue, std::string(64, '_'), 0, Text(4, "caf\xC3\xA9")),
        Request(SettingOperation::KeyOnly, "0"),
    };
    for (const PluginSettingRequest& request : kRequests) {
        SCOPED_TRACE(static_cast<int>(request.operation));
        const Bytes message = BuildSettingsRequest(request);
        // Protects the iterators below: the header and the sequence take eight bytes, and even the
        // shortest request adds its operation byte.
        ASSERT_GT(message.size(), 8u);
        EXPECT_EQ(DecodePluginSettingRequest(Bytes(message.begin() + 8, message.end())), request);
    }
}

TEST(PluginSettingsRequestBody, BodiesBreakingARuleAreRefused) {
    // A body must end exactly where the fields of its operation end. Each of the four operations
    // is tried with one byte too many, because ignoring it would hide a disagreement about the
    // layout.
    const struct {
        const char* what;
        Bytes body;
    } kRows[] = {
        {"empty", {}},
        {"operation 0", ByteBuilder().U8(0).Take()},
        {"operation 5", ByteBuilder().U8(5).Text("key").Take()},
        {"operation 1 with a byte after it", ByteBuilder().U8(1).U8(0).Take()},
        {"operation 2 without the first index", ByteBuilder().U8(2).Text("page").Take()},
        {"operation 2 with half a first index", ByteBuilder().U8(2).Text("page").U8(0).Take()},
        {"operation 2 with a byte after it", ByteBuilder().U8(2).Text("page").U16(0).U8(0).Take()},
        {"operation 3 without a value", ByteBuilder().U8(3).Text("gain").Take()},
        {"operation 3 with a tag 7 value", ByteBuilder().U8(3).Text("gain").U8(7).Take()},
        {"operation 3 with NaN", ByteBuilder().U8(3).Text("gain").Raw(View(DoubleBytes(kNaN))).Take()},
        {"operation 3 with a byte after it", ByteBuilder().U8(3).Text("gain").Raw(View(BoolBytes(0))).U8(0).Take()},
        {"operation 4 with a byte after it", ByteBuilder().U8(4).Text("key").U8(0).Take()},
        {"empty key", ByteBuilder().U8(4).Text("").Take()},
        {"65-byte key", ByteBuilder().U8(4).Text(std::string(65, 'k')).Take()},
        {"capital in the key", ByteBuilder().U8(4).Text("Key").Take()},
        {"key shorter than its length", ByteBuilder().U8(4).U16(4).Raw("key").Take()},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DecodePluginSettingRequest(row.body), std::nullopt);
    }
}

// One setting descriptor as a plugin writes it; the choice count is the number of choices.
struct Descriptor {
    // The defaults describe a valid int64 setting. Types 0 to 6 take values whose tag has the same
    // number, so changing the type also means changing the default and current values.
    std::uint8_t type = 1;
    std::string key = "volume";
    std::string label = "Volume";
    // The bounds are written as doubles even for integer settings. They may be infinite or equal,
    // but not NaN or in the wrong order.
    double minimum = 0.0;
    double maximum = 100.0;
    // Even 255 is accepted here, whereas the options byte after it is refused when bit 1 is set.
    std::uint8_t hint = 0;
    std::uint8_t options = 0;
    // Value first, label second. Type 6 needs 1 to 64 of them, and type 4 is refused with even
    // one.
    std::vector<std::pair<std::string, std::string>> choices;
    Bytes defaultValue = Int64Bytes(50);
    Bytes currentValue = Int64Bytes(70);
};

// Writes what it is given without checking it, so that broken descriptors can be built as easily
// as valid ones.
Bytes Encode(const Descriptor& d) {
    ByteBuilder out;
    out.U8(d.type).Text(d.key).Text(d.label);
    // Types 7 and 8 end after their label. Anything written further would be read as the next
    // descriptor or as bytes left over.
    if (d.type > 6) return out.Take();
    out.F64(d.minimum).F64(d.maximum).U8(d.hint).U8(d.options).U8(d.choices.size());
    for (const auto& [value, label] : d.choices) out.Text(value).Text(label);
    return out.Raw(View(d.defaultValue)).Raw(View(d.currentValue)).Take();
}

// Both values carry tag 6 to match the type; tag 4 would be refused although it also holds text.
// The check mark in the second label takes three bytes and so tests text beyond ASCII.
Descriptor Choice() {
    Descriptor d;
    d.type = 6;
    d.key = "mode";
    d.choices = {{"fast", "Fast"}, {"exact", "Exact \xE2\x9C\x93"}};
    d.defaultValue = TextBytes(6, "fast");
    d.currentValue = TextBytes(6, "exact");
    return d;
}

// Key, label and the bounds 0 to 100 keep their defaults, also for text and bool settings.
Descriptor Setting(std::uint8_t type, Bytes defaultValue, Bytes currentValue) {
    Descriptor d;
    d.type = type;
    d.defaultValue = std::move(defaultValue);
    d.currentValue = std::move(currentValue);
    return d;
}

Descriptor Item(std::uint8_t type) {
    Descriptor d;
    d.type = type;
    // The key has to be emptied, because types 7 and 8 are refused with one. The values still held
    // in d do no harm, as Encode stops before them.
    d.key.clear();
    d.label = "Sound";
    return d;
}

// Sequence, operation and status make six bytes, which is the whole reply when there is no body.
// The operation then decides how a body is read.
Bytes Reply(std::uint8_t operation, std::uint8_t status, const Bytes& body = {}) {
    return ByteBuilder().U32(0x01020304u).U8(operation).U8(status).Raw(View(body)).Take();
}

Bytes DescriptorPage(std::uint16_t total, std::uint16_t first, const std::vector<Descriptor>& descriptors) {
    ByteBuilder out;
    // The count comes from the descriptors while total and first are free, so a test can make them
    // disagree: total 2, first 1 and two descriptors would reach 1 + 2 = 3.
    out.U16(total).U16(first).U16(descriptors.size());
    for (const Descriptor& d : descriptors) out.Raw(View(Encode(d)));
    return out.Take();
}

Bytes OneDescriptor(const Descriptor& d) { return Reply(2, 0, DescriptorPage(1, 0, {d})); }

struct PageRecord {
    std::string key = "general";
    std::string title = "General";
    std::int32_t number = 1;
    // May be empty, unlike the first key; otherwise it has to be a valid key of at most 64 bytes.
    std::string secondKey;
    std::uint8_t flag = 0;
};

Bytes PageList(const std::vector<PageRecord>& pages) {
    ByteBuilder out;
    // The count takes two bytes, so 257 pages can be written in full and are refused by the limit
    // of 256, not by a wrong count.
    out.U16(pages.size());
    for (const PageRecord& p : pages) out.Text(p.key).Text(p.title).I32(p.number).Text(p.secondKey).U8(p.flag);
    return out.Take();
}

Bytes OnePage(const PageRecord& page) { return Reply(1, 0, PageList({page})); }

// Edits a copy, so one base serves many rows. type_identity_t keeps T from being deduced from the
// edit; without it a lambda, which is not a std::function, would not match.
template <typename T>
T With(T value, const std::function<void(std::type_identity_t<T>&)>& edit) {
    edit(value);
    return value;
}

TEST(PluginSettingsReply, WellFormedRepliesKeepTheirBytesAfterTheSequence) {
    // The 64 choices are identical and none of them is the default fast, yet the reply is
    // accepted: neither duplicates nor a value outside the choices count as errors.
    Descriptor sixtyFourChoices = Choice();
    sixtyFourChoices.choices.assign(64, {"v", "V"});
    Descriptor longestChoice = Choice();
    longestChoice.choices[0] = {std::string(2048, 'v'), std::string(512, 'l')};
    Descriptor unbounded = Setting(2, DoubleBytes(kInfinity), DoubleBytes(0.25));
    unbounded.minimum = -kInfinity;
    unbounded.maximum = kInfinity;
    // The bounds are both 3 while the values stay 50 and 70. Equal bounds are allowed, and the
    // values are not measured against them.
    Descriptor extremes;
    extremes.hint = 255;
    extremes.options = 1;
    extremes.minimum = extremes.maximum = 3;
    // For operations 1 to 3, status 0 and 4 bring a body, while 1, 2, 3 and 5 appear without one;
    // operation 4 has none even on status 0. A descriptor page may end exactly at its total, as in
    // 1022 + 2 = 1024 and 3 + 9 = 12.
    const struct {
        const char* what;
        Bytes payload;
    } kRows[] = {
        {"status 2, six bytes", Reply(1, 2)},
        {"status 1, operation 2", Reply(2, 1)},
        {"status 3, operation 3", Reply(3, 3)},
        {"status 5, operation 4", Reply(4, 5)},
        {"no pages", Reply(1, 0, PageList({}))},
        {"two pages under status 4", Reply(1, 4, PageList({{}, {"keys_2", "Keys", -5, "general", 1}}))},
        {"256 pages", Reply(1, 0, PageList(std::vector<PageRecord>(256)))},
        {"page at its limits", OnePage({std::string(64, 'p'), std::string(512, 't'), 0, std::string(64, 's'), 1})},
        {"no settings at all", Reply(2, 0, DescriptorPage(0, 0, {}))},
        {"the last page of 1,024", Reply(2, 0, DescriptorPage(1024, 1022, {Descriptor{}, Item(8)}))},
        {"every type", Reply(2, 4,
                             DescriptorPage(12, 3,
                                            {Setting(0, BoolBytes(0), BoolBytes(1)), Descriptor{}, unbounded,
                                             Setting(3, Int32Bytes(-1), Int32Bytes(-1)),
                                             Setting(4, TextBytes(4, ""), TextBytes(4, "")),
                                             Setting(5, TextBytes(5, "x"), TextBytes(5, "x")), Choice(), Item(7),
                                             Item(8)}))},
        {"64 choices", OneDescriptor(sixtyFourChoices)},
        {"a choice at its limits", OneDescriptor(longestChoice)},
        {"hint 255, option bit 0, equal bounds", OneDescriptor(extremes)},
        {"value now held", Reply(3, 0, TextBytes(6, "caf\xC3\xA9"))},
        {"operation 4 answered", Reply(4, 0)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const std::optional<DecodedSettingsReply> reply = DecodeSettingsReply(row.payload);
        // ASSERT, because the lines below dereference the optional and must not run on a refused
        // reply.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->sequence, 0x01020304u);
        // The content is checked but handed on as raw bytes, starting with the operation and
        // status, so whoever takes it still has to read the fields.
        EXPECT_EQ(reply->afterSequence, Bytes(row.payload.begin() + 4, row.payload.end()));
    }
}

TEST(PluginSettingsReply, RepliesBreakingARuleAreRefused) {
    const Descriptor base;
    using Edit = std::function<void(Descriptor&)>;
    // With takes its value as a copy, so base is the same for each row although the lambda
    // captures it by reference.
    const auto edited = [&base](const Edit& edit) { return OneDescriptor(With(base, edit)); };
    const auto choice = [](const Edit& edit) { return OneDescriptor(With(Choice(), edit)); };
    const auto page = [](const std::function<void(PageRecord&)>& edit) { return OnePage(With<PageRecord>({}, edit)); };
    // A valid reply with one byte added, which makes that byte the sole reason for the refusal.
    Bytes trailingPage = OnePage({});
    trailingPage.push_back(0);
    // Total 0 may come with count 0, but total 3 from first 0 may not: a caller asking for the
    // following settings would make no progress. The list cut short announces two pages and brings
    // one. Type 7 with a range fails because its descriptor ends at the label, which leaves the
    // eight bytes of the range over.
    const struct {
        const char* what;
        Bytes payload;
    } kRows[] = {
        {"three bytes", Bytes{1, 2, 3}},
        {"no status", ByteBuilder().U32(1).U8(1).Take()},
        {"operation 0", Reply(0, 1)},
        {"operation 5", Reply(5, 1)},
        {"status 6", Reply(1, 6)},
        {"status 2 with a body", Reply(1, 2, PageList({}))},
        {"status 1 with one byte", Reply(4, 1, {0})},
        {"status 0 without its body", Reply(1, 0)},
        {"page list with a byte after it", trailingPage},
        {"257 pages", Reply(1, 0, PageList(std::vector<PageRecord>(257)))},
        {"page list cut short",
         Reply(1, 0, ByteBuilder().U16(2).Text("general").Text("General").I32(1).Text("").U8(0).Take())},
        {"page key empty", page([](PageRecord& p) { p.key.clear(); })},
        {"page key with a capital", page([](PageRecord& p) { p.key = "General"; })},
        {"title of 513 bytes", page([](PageRecord& p) { p.title.assign(513, 't'); })},
        {"title with a surrogate", page([](PageRecord& p) { p.title = kSurrogate; })},
        {"second key not a key", page([](PageRecord& p) { p.secondKey = "a b"; })},
        {"second key of 65 bytes", page([](PageRecord& p) { p.secondKey.assign(65, 's'); })},
        {"page flag 2", page([](PageRecord& p) { p.flag = 2; })},
        {"total 1,025", Reply(2, 0, DescriptorPage(1025, 0, {base}))},
        {"first + count over total", Reply(2, 0, DescriptorPage(2, 1, {base, base}))},
        {"total 3, count 0", Reply(2, 0, DescriptorPage(3, 0, {}))},
        {"descriptor page with a byte after it",
         Reply(2, 0, ByteBuilder().Raw(View(DescriptorPage(1, 0, {base}))).U8(0).Take())},
        {"type 9", edited([](Descriptor& d) { d.type = 9; })},
        {"type 6 without choices", choice([](Descriptor& d) { d.choices.clear(); })},
        {"type 4 with one choice",
         OneDescriptor(With(Setting(4, TextBytes(4, "a"), TextBytes(4, "a")),
                            [](Descriptor& d) { d.choices = {{"a", "A"}}; }))},
        {"type 7 with a key", OneDescriptor(With(Item(7), [](Descriptor& d) { d.key = "sound"; }))},
        {"type 8 with a key", OneDescriptor(With(Item(8), [](Descriptor& d) { d.key = "sound"; }))},
        {"type 7 with a range after it",
         Reply(2, 0, ByteBuilder().U16(1).U16(0).U16(1).U8(7).Text("").Text("Sound").F64(0).Take())},
        {"empty key", edited([](Descriptor& d) { d.key.clear(); })},
        {"key with a hyphen", edited([](Descriptor& d) { d.key = "vol-ume"; })},
        {"label of 513 bytes", edited([](Descriptor& d) { d.label.assign(513, 'l'); })},
        {"label with an overlong form", edited([](Descriptor& d) { d.label = kOverlong; })},
        {"NaN minimum", edited([](Descriptor& d) { d.minimum = kNaN; })},
        {"NaN maximum", edited([](Descriptor& d) { d.maximum = kNaN; })},
        {"maximum below minimum", edited([](Descriptor& d) { d.maximum = -1; })},
        {"option bit 1", edited([](Descriptor& d) { d.options = 2; })},
        {"65 choices", choice([](Descriptor& d) { d.choices.assign(65, {"v", "V"}); })},
        {"choice value of 2,049 bytes", choice([](Descriptor& d) { d.choices[0].first.assign(2049, 'v'); })},
        {"choice label of 513 bytes", choice([](Descriptor& d) { d.choices[0].second.assign(513, 'l'); })},
        {"choice label with a surrogate", choice([](Descriptor& d) { d.choices[1].second = kSurrogate; })},
        {"default of another tag", edited([](Descriptor& d) { d.defaultValue = Int32Bytes(50); })},
        {"current of another tag", choice([](Descriptor& d) { d.currentValue = TextBytes(4, "fast"); })},
        {"default NaN", OneDescriptor(Setting(2, DoubleBytes(kNaN), DoubleBytes(1)))},
        {"no current value", edited([](Descriptor& d) { d.currentValue.clear(); })},
        {"value now held missing", Reply(3, 0)},
        {"value now held of tag 7", Reply(3, 0, {7})},
        {"value now held, a byte after it", Reply(3, 4, ByteBuilder().Raw(View(BoolBytes(1))).U8(0).Take())},
        {"operation 4 with a body byte", Reply(4, 0, {0})},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // The result does not tell one broken rule from another, so the row's name in the trace is
        // what identifies a rule that was not enforced.
        EXPECT_EQ(DecodeSettingsReply(row.payload), std::nullopt);
    }
}

}  // namespace
}  // namespace vn::app::settings_exchange
