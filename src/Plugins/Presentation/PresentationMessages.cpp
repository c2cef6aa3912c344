/*
 * Lays out presentation messages as bytes. Each builder starts a writer with the message kind,
 * appends the fields in wire order and returns the finished buffer. Small helpers first bring
 * numbers and texts into the range of their fixed-width fields. Display messages for show and
 * update share one record layout, which can also be had without its header. The order and width of
 * the appended fields are the protocol, so changing either changes what the plugin reads.
 */
#include "Plugins/Presentation/PresentationMessages.h"

#include <algorithm>
#include <limits>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"

namespace vn::app {

using presentation::PresentationMessageType;

namespace {

// A plain cast would wrap: 40,000 would arrive as -25,536, on the opposite side of the origin.
// Clamped, it arrives as 32,767.
std::int16_t ClampToI16(std::int32_t value) noexcept {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Without the cap, 70,000 would be cut to its low 16 bits and arrive as 4,464.
std::uint16_t CapToU16(std::uint32_t value) noexcept {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF));
}

// A width of 0 would draw nothing and a negative one is no width: both become the thinnest line.
std::uint16_t WidthToU16(std::int32_t widthPx) noexcept {
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(widthPx, 1, 0xFFFF));
}

// The text is cut before the writer sees it, so it fits together with its zero. The same unit
// count sets the field's width, which keeps the offsets of later fields independent of the text's
// length.
PluginMessageWriter& TextField(PluginMessageWriter& writer, std::u16string_view text, std::size_t units) {
    return writer.Utf16Field(FieldText(text, units), units);
}

// Bit 0 bold, bit 1 italic, bits 2-3 the alignment (0 left, 1 centre, 2 right).
std::uint8_t TextStyle(bool bold, bool italic, std::int32_t alignment) noexcept {
    // Bold, italic and right-aligned gives 1 | 2 | 8 = 11. The mask keeps the alignment to its two
    // bits, so a value outside 0..3 cannot spill into higher ones: 5 is sent as 1.
    return static_cast<std::uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0) | ((alignment & 3) << 2));
}

void AppendDisplayMessageRecord(PluginMessageWriter& writer, std::uint32_t messageId, const DisplayMessageOptions& options) {
    // Ten numeric fields take 34 bytes. The title takes 256, the message text 512, and each font
    // group 133 (128 for the family, 4 for the size, 1 for the style): 34 + 256 + 133 + 512 + 133
    // = 1,068. A field added here must be matched in kDisplayMessageRecordSize.
    writer.Reserve(kDisplayMessageRecordSize)
        .U32(messageId)
        .U8(static_cast<std::uint8_t>(options.location))
        .I32(options.pointX)
        .I32(options.pointY)
        .U8(options.usePrimaryScreen ? 1 : 0)
        .I32(options.durationMs)
        .F32(static_cast<float>(options.opacity))
        .U32(options.backgroundArgb)
        .U32(options.textArgb)
        .I32(options.innerMargin);
    TextField(writer, options.title, kMessageTitleUnits);
    TextField(writer, options.titleFontFamily, kMessageFontFamilyUnits)
        .I32(options.titleFontSize)
        .U8(TextStyle(options.titleBold, options.titleItalic, options.titleAlignment));
    // The message text has twice the title's room: 256 units, so at most 255 of text and the zero.
    TextField(writer, options.message, kMessageTextUnits);
    TextField(writer, options.messageFontFamily, kMessageFontFamilyUnits)
        .I32(options.messageFontSize)
        .U8(TextStyle(options.messageBold, options.messageItalic, options.messageAlignment));
}

// Show and update differ only in the kind given to the writer; the payload is the same for both.
std::vector<std::uint8_t> DisplayMessage(PresentationMessageType kind, std::uint32_t messageId,
                                         const DisplayMessageOptions& options) {
    PluginMessageWriter writer(kind);
    AppendDisplayMessageRecord(writer, messageId, options);
    return writer.Finish();
}

}  // namespace

std::u16string_view FieldText(std::u16string_view text, std::size_t units) noexcept {
    // Without this test, units - 1 below would wrap to the largest size and keep the whole text.
    if (units == 0) return {};
    // Strictly less, because a text of exactly `units` leaves no place for the zero: 127 units fit
    // a 128-unit field whole, 128 do not.
    if (text.size() < units) return text;
    // For a 128-unit field this keeps 127 units, or 126 if the last of them is a high surrogate.
    // With units equal to 1 nothing is kept, hence the empty test before back().
    std::u16string_view kept = text.substr(0, units - 1);
    // Half a surrogate pair is no character: the plugin would show a replacement for it.
    if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) kept.remove_suffix(1);
    return kept;
}

std::uint32_t TrailElapsedMs(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) noexcept {
    // Also guards the unsigned subtraction below, which would turn a slightly earlier `now` into a
    // huge time.
    if (now <= start) return 0;
    // Unsigned ticks: the difference of two far-apart points does not fit the clock's signed count.
    using Ticks = std::chrono::duration<std::uint64_t, std::chrono::steady_clock::period>;
    // Subtraction modulo 2^64 is right even across the clock's epoch: from tick -5 to tick 7 gives
    // 12.
    const Ticks elapsed(static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                        static_cast<std::uint64_t>(start.time_since_epoch().count()));
    // The cast drops the fraction: with nanosecond ticks, 1,999,999 becomes 1 ms.
    const std::uint64_t ms = std::chrono::duration_cast<std::chrono::duration<std::uint64_t, std::milli>>(elapsed).count();
    // The 32-bit limit is reached after about 49.7 days; from then on the value stays at the
    // maximum instead of starting over.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<std::uint8_t> BuildTrailBeginMessage(std::uint32_t strokeId, std::uint8_t button, std::int32_t x, std::int32_t y,
                                                 std::uint32_t colorArgb) {
    // Other button values pass through unchanged.
    const std::uint8_t sent = button == kKeyboardDrawButton ? 1 : button;
    return PluginMessageWriter(PresentationMessageType::TrailBegin).U32(strokeId).U8(sent).I32(x).I32(y).U32(colorArgb).Finish();
}

std::vector<std::uint8_t> BuildTrailWidthMessage(std::uint32_t strokeId, std::int32_t widthPx) {
    return PluginMessageWriter(PresentationMessageType::TrailWidth).U32(strokeId).U16(WidthToU16(widthPx)).Finish();
}

// The style id goes out as a full signed 32-bit value, with no range check here.
std::vector<std::uint8_t> BuildTrailStyleMessage(std::uint32_t strokeId, std::int32_t styleId) {
    return PluginMessageWriter(PresentationMessageType::TrailStyle).U32(strokeId).I32(styleId).Finish();
}

std::vector<std::uint8_t> BuildTrailPointMessage(std::uint32_t strokeId, std::int32_t x, std::int32_t y, std::uint32_t elapsedMs) {
    // Only 12 bytes of payload, with the coordinates in 16 bits; TrailBegin sends its start point
    // in 32.
    return PluginMessageWriter(PresentationMessageType::TrailPoint)
        .U32(strokeId)
        .I16(ClampToI16(x))
        .I16(ClampToI16(y))
        .U32(elapsedMs)
        .Finish();
}

// The byte is written as given: the forwarder passes 1 for a matched stroke and 0 otherwise.
std::vector<std::uint8_t> BuildTrailEndMessage(std::uint32_t strokeId, std::uint8_t completed) {
    return PluginMessageWriter(PresentationMessageType::TrailEnd).U32(strokeId).U8(completed).Finish();
}

std::vector<std::uint8_t> BuildHintShowMessage(std::uint32_t hintId, bool visible, std::int32_t x, std::int32_t y,
                                               std::u16string_view heading, std::u16string_view actionName,
                                               std::u16string_view detail, std::uint32_t pointCount) {
    // Only the local views are emptied. The fields are still written at full width, so a hidden
    // hint's message is as long as a visible one's.
    if (!visible) heading = actionName = detail = {};
    PluginMessageWriter writer(PresentationMessageType::HintShow);
    // The payload adds up as 13 bytes up to the position, 256 + 256 + 512 for the texts and 2 for
    // the count: 1,039, the value of kHintShowPayload.
    writer.Reserve(kHintShowPayload).U32(hintId).U8(visible ? 1 : 0).I32(x).I32(y);
    TextField(writer, heading, kHintHeadingUnits);
    TextField(writer, actionName, kHintActionUnits);
    TextField(writer, detail, kHintDetailUnits);
    return writer.U16(CapToU16(pointCount)).Finish();
}

// Carries no texts, so it suits a hint the plugin has already been shown; the payload is 10 bytes.
std::vector<std::uint8_t> BuildHintMoveMessage(std::uint32_t hintId, std::int32_t x, std::int32_t y, std::uint32_t pointCount) {
    return PluginMessageWriter(PresentationMessageType::HintMove)
        .U32(hintId)
        .I16(ClampToI16(x))
        .I16(ClampToI16(y))
        .U16(CapToU16(pointCount))
        .Finish();
}

std::vector<std::uint8_t> BuildHintHideMessage(std::uint32_t hintId) {
    return PluginMessageWriter(PresentationMessageType::HintHide).U32(hintId).Finish();
}

// Each time is capped separately: a delay of 70,000 ms is sent as 65,535, while a fade of 300 ms
// stays 300.
std::vector<std::uint8_t> BuildHintFadeOutMessage(std::uint32_t hintId, std::uint32_t delayMs, std::uint32_t fadeMs) {
    return PluginMessageWriter(PresentationMessageType::HintFadeOut).U32(hintId).U16(CapToU16(delayMs)).U16(CapToU16(fadeMs)).Finish();
}

std::vector<std::uint8_t> BuildDisplayMessageRecord(std::uint32_t messageId, const DisplayMessageOptions& options) {
    std::vector<std::uint8_t> message = DisplayMessage(PresentationMessageType::MessageShow, messageId, options);
    // Cutting the header off a real message keeps this record identical to the payload of show and
    // update. The kind chosen above has no effect on the bytes that remain.
    message.erase(message.begin(), message.begin() + kMessageHeaderSize);
    return message;
}

std::vector<std::uint8_t> BuildMessageShowMessage(std::uint32_t messageId, const DisplayMessageOptions& options) {
    return DisplayMessage(PresentationMessageType::MessageShow, messageId, options);
}

std::vector<std::uint8_t> BuildMessageUpdateMessage(std::uint32_t messageId, const DisplayMessageOptions& options) {
    return DisplayMessage(PresentationMessageType::MessageUpdate, messageId, options);
}

std::vector<std::uint8_t> BuildMessageCloseMessage(std::uint32_t messageId) {
    return PluginMessageWriter(PresentationMessageType::MessageClose).U32(messageId).Finish();
}

// The fields add up to kStyleDemoPayload: 4 + 4 + 2 + 16 for the rectangle + 1 = 27. A new field
// must change that constant too, or the end message will differ in length.
std::vector<std::uint8_t> BuildStyleDemoMessage(const PluginStyleDemoParameters& parameters) {
    return PluginMessageWriter(PresentationMessageType::StyleDemo)
        .I32(parameters.styleValue)
        .U32(parameters.colorArgb)
        .U16(WidthToU16(parameters.widthPx))
        .I32(parameters.left)
        .I32(parameters.top)
        .I32(parameters.right)
        .I32(parameters.bottom)
        .U8(parameters.roles)
        .Finish();
}

std::vector<std::uint8_t> BuildStyleDemoEndMessage() {
    // A zero width marks this apart from any demo start, where WidthToU16 sends at least 1.
    const std::uint8_t zeros[kStyleDemoPayload] = {};
    return PluginMessageWriter(PresentationMessageType::StyleDemo).Bytes(zeros).Finish();
}

}  // namespace vn::app
