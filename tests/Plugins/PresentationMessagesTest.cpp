/*
 * Checks the bytes of the messages that carry trails, hints, display messages and style demos.
 * Expected payloads are written independently with Layout at fixed offsets, while PayloadOf checks
 * and strips the four-byte header of the message actually built, so one comparison covers the
 * length and the content. Where a test cares about a single field, it reads that field back with
 * the Read helpers instead. The tables concentrate on the edges: 16-bit fields that are limited
 * rather than wrapped, texts cut to leave room for their zero, and elapsed time held inside 32
 * bits.
 */
#include "Plugins/Presentation/PresentationMessages.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Presentation/Presenters/DisplayMessageOptions.h"

namespace vn::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload as a plugin lays it out, written here byte by byte at the documented offsets: every byte
// not put stays zero.
class Layout {
public:
    explicit Layout(std::size_t size) : bytes_(size, 0) {}
    Layout& U8(std::size_t at, std::uint8_t value) {
        // at() throws on an offset outside the fixed size, so a mistaken offset fails the test
        // instead of writing past the buffer.
        bytes_.at(at) = value;
        return *this;
    }
    // Low byte first. U32 builds on this with its low half first, so 0x89ABCDEF is laid out as EF
    // CD AB 89.
    Layout& U16(std::size_t at, std::uint16_t value) { return U8(at, value & 0xFF).U8(at + 1, value >> 8); }
    Layout& U32(std::size_t at, std::uint32_t value) { return U16(at, value & 0xFFFF).U16(at + 2, value >> 16); }
    Layout& I32(std::size_t at, std::int32_t value) { return U32(at, static_cast<std::uint32_t>(value)); }
    // The units the field should hold; the rest of the field, its zero included, stays zero.
    Layout& Text(std::size_t at, std::u16string_view units) {
        // The field's size is not known here: a text longer than its field would run into the next
        // one, so callers pass it already cut.
        for (std::size_t i = 0; i < units.size(); ++i) U16(at + 2 * i, units[i]);
        return *this;
    }
    // The reference points into this Layout, often a temporary. Callers copy the bytes or compare
    // them within the same expression; a reference kept longer would dangle.
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The payload after checking the header: length little-endian, the kind, version byte 2.
Bytes PayloadOf(const Bytes& message, std::uint8_t kind) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The next line therefore leaves by itself before the header bytes are read.
    EXPECT_GE(message.size(), 4u);
    if (message.size() < 4) return {};
    // The length leaves out the four header bytes: a 17-byte payload makes a 21-byte message that
    // starts with 11 00.
    EXPECT_EQ(message[0] | message[1] << 8, static_cast<int>(message.size() - 4));
    EXPECT_EQ(message[2], kind);
    EXPECT_EQ(message[3], 2);
    return Bytes(message.begin() + 4, message.end());
}

std::uint16_t ReadU16At(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8); }
std::int16_t ReadI16At(const Bytes& bytes, std::size_t at) { return static_cast<std::int16_t>(ReadU16At(bytes, at)); }
std::int32_t ReadI32At(const Bytes& bytes, std::size_t at) {
    // The high half becomes unsigned before the shift, so a set top bit is not shifted through a
    // signed int; the final cast restores the sign.
    return static_cast<std::int32_t>(ReadU16At(bytes, at) | std::uint32_t{ReadU16At(bytes, at + 2)} << 16);
}

// The letters repeat after 26 units, and a shorter result is the start of a longer one with the
// same first letter. Units(127) is therefore what Units(200) becomes when it is cut to 127.
std::u16string Units(std::size_t count, char16_t first = u'a') {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char16_t>(first + i % 26);
    return text;
}

TEST(PresentationMessagesTest, TrailMessagesCarryTheirFieldsAtTheirOffsets) {
    // The keyboard draw key draws as the left button; every other button goes as it is.
    const struct { std::uint8_t button, sent; } kButtons[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {6, 6}};
    for (const auto& row : kButtons) {
        SCOPED_TRACE(row.button);
        const Bytes expected =
            Layout(17).U32(0, 0x89ABCDEF).U8(4, row.sent).I32(5, -70000).I32(9, 2'000'000'000).U32(13, 0xFF112233).bytes();
        EXPECT_EQ(PayloadOf(BuildTrailBeginMessage(0x89ABCDEF, row.button, -70000, 2'000'000'000, 0xFF112233), 0x0A), expected);
    }
    EXPECT_EQ(PayloadOf(BuildTrailStyleMessage(7, -2), 0x10), Layout(8).U32(0, 7).I32(4, -2).bytes());
    EXPECT_EQ(PayloadOf(BuildTrailEndMessage(0xFFFFFFFF, 1), 0x0C), Layout(5).U32(0, 0xFFFFFFFF).U8(4, 1).bytes());
    // A point sends x and y in two bytes each, unlike the begin message with its four: -200 is
    // stored as 0xFF38.
    EXPECT_EQ(PayloadOf(BuildTrailPointMessage(9, 100, -200, 0xFEDCBA98), 0x0B),
              Layout(12).U32(0, 9).U16(4, 100).U16(6, static_cast<std::uint16_t>(-200)).U32(8, 0xFEDCBA98).bytes());
}

TEST(PresentationMessagesTest, WidthsAreHeldBetweenOneAndTheSixteenBitMaximum) {
    // Cut to 16 bits, 65536 and 100000 would give 0 and 34464, so these rows show that the width
    // is limited before it is narrowed.
    const struct { std::int32_t width; std::uint16_t sent; } kWidths[] = {
        {0, 1}, {-3, 1}, {-2'147'483'647 - 1, 1}, {1, 1}, {7, 7}, {65535, 65535}, {65536, 65535}, {100000, 65535}};
    for (const auto& row : kWidths) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(PayloadOf(BuildTrailWidthMessage(3, row.width), 0x0D), Layout(6).U32(0, 3).U16(4, row.sent).bytes());
        const Bytes demo = PayloadOf(BuildStyleDemoMessage({.widthPx = row.width}), 0x4A);
        EXPECT_EQ(ReadU16At(demo, 8), row.sent);
    }
}

// 16-bit coordinates are clamped, never wrapped; HintShow's anchor goes whole.
TEST(PresentationMessagesTest, SixteenBitCoordinatesAreClampedWhileHintShowKeepsThemWhole) {
    // Plain narrowing would turn 40000 into -25536, on the other side of the origin. The lowest
    // int is left out because the loop negates the value, which would overflow.
    const struct { std::int32_t value; std::int16_t clamped; } kCoordinates[] = {
        {0, 0}, {-5, -5}, {32767, 32767}, {32768, 32767}, {40000, 32767}, {-32768, -32768}, {-40000, -32768},
        {2'147'483'647, 32767}};
    for (const auto& row : kCoordinates) {
        SCOPED_TRACE(row.value);
        const Bytes point = PayloadOf(BuildTrailPointMessage(1, row.value, -row.value / 2, 0), 0x0B);
        EXPECT_EQ(ReadI16At(point, 4), row.clamped);
        const Bytes move = PayloadOf(BuildHintMoveMessage(1, -row.value / 2, row.value, 0), 0x18);
        EXPECT_EQ(ReadI16At(move, 6), row.clamped);
        const Bytes show = PayloadOf(BuildHintShowMessage(1, true, row.value, -row.value, u"", u"", u"", 0), 0x14);
        EXPECT_EQ(ReadI32At(show, 5), row.value);
        EXPECT_EQ(ReadI32At(show, 9), -row.value);
    }
}

// Counts and times are read as unsigned: above 65,535 (a negative count included) they become 65,535.
TEST(PresentationMessagesTest, SixteenBitCountsAndTimesAreCapped) {
    const struct { std::uint32_t value; std::uint16_t capped; } kCounts[] = {
        {0, 0}, {12, 12}, {65535, 65535}, {65536, 65535}, {70000, 65535}, {static_cast<std::uint32_t>(-1), 65535}};
    for (const auto& row : kCounts) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(PayloadOf(BuildHintMoveMessage(0x01020304, -7, 8, row.value), 0x18),
                  Layout(10).U32(0, 0x01020304).U16(4, static_cast<std::uint16_t>(-7)).U16(6, 8).U16(8, row.capped).bytes());
        // The time follows the three text fields at a fixed place, 13 + 256 + 256 + 512 = 1037,
        // however short the texts are.
        EXPECT_EQ(ReadU16At(PayloadOf(BuildHintShowMessage(1, true, 0, 0, u"h", u"a", u"d", row.value), 0x14), 1037), row.capped);
        EXPECT_EQ(PayloadOf(BuildHintFadeOutMessage(5, row.value, 300), 0x19), Layout(8).U32(0, 5).U16(4, row.capped).U16(6, 300).bytes());
        EXPECT_EQ(ReadU16At(PayloadOf(BuildHintFadeOutMessage(5, 300, row.value), 0x19), 6), row.capped);
    }
    EXPECT_EQ(PayloadOf(BuildHintHideMessage(0xCAFEF00D), 0x15), Layout(4).U32(0, 0xCAFEF00D).bytes());
}

TEST(PresentationMessagesTest, HintShowCarriesItsTextsOnlyWhenVisible) {
    // Longer than the fields, which have 128 units for heading and action and 256 for detail. One
    // unit is kept for the closing zero, so at most 127 and 255 are sent.
    const std::u16string longHeading = Units(200);
    const std::u16string longDetail = Units(300, u'A');
    // A pair that would be split by the cut loses its high half as well: 126 units and the zero remain.
    const std::u16string splitAction = Units(126) + u"\xD83D\xDE00" + u"tail";
    // Units(128) would fill the action field exactly and still loses a unit to the zero. In the
    // fourth row 125 units and a pair make 127, so the pair fits and just the x is cut.
    const struct {
        const char* name;
        bool visible;
        std::u16string heading, action, detail;
        std::u16string sentHeading, sentAction, sentDetail;
    } kRows[] = {
        {"short texts", true, u"Browser", u"Back", u"Left, then up", u"Browser", u"Back", u"Left, then up"},
        {"long texts cut before their zero", true, longHeading, Units(128), longDetail, longHeading.substr(0, 127),
         Units(127), longDetail.substr(0, 255)},
        {"a cut never ends on a high surrogate", true, u"", splitAction, u"", u"", Units(126), u""},
        {"a pair before the cut stays whole", true, Units(125) + u"\xD83D\xDE00" + u"x", u"", u"",
         Units(125) + u"\xD83D\xDE00", u"", u""},
        {"hidden: every text field zero", false, u"Browser", u"Back", u"Left", u"", u"", u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Hiding clears the texts alone: the id, the position and the time at 1037 are expected in
        // the hidden row too.
        const Bytes expected = Layout(1039)
                                   .U32(0, 42)
                                   .U8(4, row.visible ? 1 : 0)
                                   .I32(5, -1)
                                   .I32(9, 1080)
                                   .Text(13, row.sentHeading)
                                   .Text(269, row.sentAction)
                                   .Text(525, row.sentDetail)
                                   .U16(1037, 3)
                                   .bytes();
        EXPECT_EQ(PayloadOf(BuildHintShowMessage(42, row.visible, -1, 1080, row.heading, row.action, row.detail, 3), 0x14),
                  expected);
    }
}

// The record laid out field by field at its offsets.
Bytes RecordLayout(std::uint32_t id, const DisplayMessageOptions& o, std::u16string_view title, std::u16string_view titleFont,
                   std::u16string_view text, std::u16string_view textFont, std::uint8_t titleStyle, std::uint8_t textStyle) {
    // The fields are packed without padding, so 32-bit values may start at odd offsets. The title
    // has 128 units, each font 64 and the message 256: 423 + 512 = 935, and 935 + 128 = 1063.
    // Texts and style bytes are passed in, already cut and combined, so that the expected result
    // states them independently of the options.
    return Layout(1068)
        .U32(0, id)
        .U8(4, static_cast<std::uint8_t>(o.location))
        .I32(5, o.pointX)
        .I32(9, o.pointY)
        .U8(13, o.usePrimaryScreen ? 1 : 0)
        .I32(14, o.durationMs)
        .U32(18, std::bit_cast<std::uint32_t>(static_cast<float>(o.opacity)))
        .U32(22, o.backgroundArgb)
        .U32(26, o.textArgb)
        .I32(30, o.innerMargin)
        .Text(34, title)
        .Text(290, titleFont)
        .I32(418, o.titleFontSize)
        .U8(422, titleStyle)
        .Text(423, text)
        .Text(935, textFont)
        .I32(1063, o.messageFontSize)
        .U8(1067, textStyle)
        .bytes();
}

TEST(PresentationMessagesTest, DisplayMessageRecordLaysOutEveryOption) {
    DisplayMessageOptions plain;
    plain.title = u"Saved";
    plain.message = u"The file was saved.";

    DisplayMessageOptions full;
    full.title = Units(200);
    full.message = Units(260, u'A');
    full.titleFontFamily = Units(64);
    full.messageFontFamily = Units(63);
    full.durationMs = 2'000'000'000;
    full.opacity = 0.5;
    full.location = kMessageLocationAtPoint;
    full.pointX = -1920;
    full.pointY = 1079;
    full.usePrimaryScreen = false;
    full.titleFontSize = 28;
    full.titleBold = true;
    full.titleAlignment = 2;
    full.messageFontSize = -12;
    full.messageItalic = true;
    full.messageAlignment = 1;
    full.backgroundArgb = 0x80102030;
    full.textArgb = 0xFFFEFDFC;
    full.innerMargin = 40;

    DisplayMessageOptions negativeDuration = plain;
    // Unlike the 16-bit times of hints, a negative duration is not turned into a maximum; it must
    // arrive as -1.
    negativeDuration.durationMs = -1;
    negativeDuration.titleBold = negativeDuration.titleItalic = true;
    negativeDuration.titleAlignment = 1;

    // A style byte holds bold in bit 0, italic in bit 1 and the alignment from bit 2 up. Bold with
    // alignment 2 gives 1 | 8 = 9, italic with alignment 1 gives 2 | 4 = 6, and bold italic with
    // alignment 1 gives 7.
    const struct {
        const char* name;
        std::uint32_t id;
        DisplayMessageOptions options;
        Bytes expected;
    } kRows[] = {
        {"defaults", 1, plain, RecordLayout(1, plain, u"Saved", u"Segoe UI", u"The file was saved.", u"Segoe UI", 0, 0)},
        {"long texts, a point, styles", 0xFFFFFFFE, full,
         RecordLayout(0xFFFFFFFE, full, Units(127), Units(63), Units(255, u'A'), Units(63), 1 | 2 << 2, 2 | 1 << 2)},
        {"duration whole, bold italic centred", 7, negativeDuration,
         RecordLayout(7, negativeDuration, u"Saved", u"Segoe UI", u"The file was saved.", u"Segoe UI", 1 | 2 | 1 << 2, 0)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuildDisplayMessageRecord(row.id, row.options), row.expected);
        EXPECT_EQ(PayloadOf(BuildMessageShowMessage(row.id, row.options), 0x28), row.expected);
        EXPECT_EQ(PayloadOf(BuildMessageUpdateMessage(row.id, row.options), 0x29), row.expected);
    }
    // Spelled out once against the layout helper: 0.5 is 0x3F000000 and the duration goes whole.
    const Bytes record = BuildDisplayMessageRecord(1, full);
    EXPECT_EQ(ReadI32At(record, 18), 0x3F000000);
    EXPECT_EQ(ReadI32At(record, 14), 2'000'000'000);
    EXPECT_EQ(PayloadOf(BuildMessageCloseMessage(0x11223344), 0x2A), Layout(4).U32(0, 0x11223344).bytes());
}

TEST(PresentationMessagesTest, StyleDemoAndItsEnd) {
    const PluginStyleDemoParameters demo{.styleValue = -4, .colorArgb = 0xFF00FF00, .widthPx = 9,
                                         .left = -100, .top = 20, .right = 3000, .bottom = 400, .roles = 5};
    EXPECT_EQ(PayloadOf(BuildStyleDemoMessage(demo), 0x4A), Layout(27)
                                                                .I32(0, -4)
                                                                .U32(4, 0xFF00FF00)
                                                                .U16(8, 9)
                                                                .I32(10, -100)
                                                                .I32(14, 20)
                                                                .I32(18, 3000)
                                                                .I32(22, 400)
                                                                .U8(26, 5)
                                                                .bytes());
    // The end shares the demo's kind and has a payload of zeros. It cannot be mistaken for a demo,
    // whose width at offset 8 is sent as at least 1.
    EXPECT_EQ(PayloadOf(BuildStyleDemoEndMessage(), 0x4A), Bytes(27, 0));
}

TEST(PresentationMessagesTest, TrailElapsedMsTruncatesAndStaysInThirtyTwoBits) {
    using std::chrono::steady_clock;
    using namespace std::chrono_literals;
    const steady_clock::time_point start = steady_clock::time_point() + 1000h;
    // A time before the start counts as 0: -5 s taken as -5000 and cast to unsigned would read as
    // 4,294,962,296. Above 4,294,967,295 ms, a little under 50 days, the result stays at that
    // maximum.
    const struct { steady_clock::duration after; std::uint32_t ms; } kRows[] = {
        {0ns, 0},
        {999'999ns, 0},
        {1'000'000ns, 1},
        {1'999'999ns, 1},
        {-1ns, 0},
        {-5s, 0},
        {std::chrono::milliseconds(4'294'967'295), 4'294'967'295u},
        {std::chrono::milliseconds(4'294'967'296), 4'294'967'295u},
        {100000h, 4'294'967'295u},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.after.count());
        EXPECT_EQ(TrailElapsedMs(start, start + row.after), row.ms);
    }
    // The distance between the clock's extremes does not fit its signed tick count, so subtracting
    // first and limiting afterwards would overflow.
    EXPECT_EQ(TrailElapsedMs(steady_clock::time_point::min(), steady_clock::time_point::max()), 4'294'967'295u);
    EXPECT_EQ(TrailElapsedMs(steady_clock::time_point::max(), steady_clock::time_point::min()), 0u);
}

}  // namespace
}  // namespace vn::app
