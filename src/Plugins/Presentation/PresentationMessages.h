#pragma once
// The messages the program sends a plugin that draws for it: the trail of a stroke, the hint naming its
// action, the display messages scripts open, and the style demo of the configuration window's preview.
// Each builder returns a whole message (header included); every integer is little-endian and every text
// UTF-16 little-endian in a fixed field that always keeps a terminating zero unit.
//
// The fields a plugin reads as 16 bits are limited here, never wrapped: a coordinate is clamped to
// -32,768..32,767, a count or a time above 65,535 becomes 65,535, a width is held to 1..65,535.
//
// Thread: any (pure functions).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vn::app {

struct DisplayMessageOptions;

// Field widths in UTF-16 units, the terminating zero included.
inline constexpr std::size_t kHintHeadingUnits = 128;
inline constexpr std::size_t kHintActionUnits = 128;
inline constexpr std::size_t kHintDetailUnits = 256;
inline constexpr std::size_t kMessageTitleUnits = 128;
inline constexpr std::size_t kMessageTextUnits = 256;
inline constexpr std::size_t kMessageFontFamilyUnits = 64;

inline constexpr std::size_t kHintShowPayload = 1039;
inline constexpr std::size_t kDisplayMessageRecordSize = 1068;
inline constexpr std::size_t kStyleDemoPayload = 27;

// The button byte a plugin knows: the keyboard draw key (5) draws as the left button (1).
inline constexpr std::uint8_t kKeyboardDrawButton = 5;

// The part of a text that goes into a field of `units` units: all of it when it leaves room for the
// zero, else its first units - 1, less a high surrogate that would end the cut without its partner.
std::u16string_view FieldText(std::u16string_view text, std::size_t units) noexcept;

// Milliseconds from `start` to `now`, truncated: 0 when now is earlier, at most 4,294,967,295.
std::uint32_t TrailElapsedMs(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) noexcept;

std::vector<std::uint8_t> BuildTrailBeginMessage(std::uint32_t strokeId, std::uint8_t button, std::int32_t x, std::int32_t y,
                                                 std::uint32_t colorArgb);
std::vector<std::uint8_t> BuildTrailWidthMessage(std::uint32_t strokeId, std::int32_t widthPx);
std::vector<std::uint8_t> BuildTrailStyleMessage(std::uint32_t strokeId, std::int32_t styleId);
std::vector<std::uint8_t> BuildTrailPointMessage(std::uint32_t strokeId, std::int32_t x, std::int32_t y, std::uint32_t elapsedMs);
std::vector<std::uint8_t> BuildTrailEndMessage(std::uint32_t strokeId, std::uint8_t completed);

// The texts travel only when the hint is visible; a hidden one carries empty fields. The anchor goes
// whole (32 bits), unlike HintMove's.
std::vector<std::uint8_t> BuildHintShowMessage(std::uint32_t hintId, bool visible, std::int32_t x, std::int32_t y,
                                               std::u16string_view heading, std::u16string_view actionName,
                                               std::u16string_view detail, std::uint32_t pointCount);
std::vector<std::uint8_t> BuildHintMoveMessage(std::uint32_t hintId, std::int32_t x, std::int32_t y, std::uint32_t pointCount);
std::vector<std::uint8_t> BuildHintHideMessage(std::uint32_t hintId);
std::vector<std::uint8_t> BuildHintFadeOutMessage(std::uint32_t hintId, std::uint32_t delayMs, std::uint32_t fadeMs);

// The 1,068 bytes that describe one display message, the payload of MessageShow and MessageUpdate.
std::vector<std::uint8_t> BuildDisplayMessageRecord(std::uint32_t messageId, const DisplayMessageOptions& options);
std::vector<std::uint8_t> BuildMessageShowMessage(std::uint32_t messageId, const DisplayMessageOptions& options);
std::vector<std::uint8_t> BuildMessageUpdateMessage(std::uint32_t messageId, const DisplayMessageOptions& options);
std::vector<std::uint8_t> BuildMessageCloseMessage(std::uint32_t messageId);

// What the preview asks a plugin to demonstrate: a trail style drawn in a screen rectangle.
struct PluginStyleDemoParameters {
    std::int32_t styleValue = 0;
    std::uint32_t colorArgb = 0;
    std::int32_t widthPx = 1;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::uint8_t roles = 0;
};
std::vector<std::uint8_t> BuildStyleDemoMessage(const PluginStyleDemoParameters& parameters);
// Ends the demo: the same kind with every payload byte zero.
std::vector<std::uint8_t> BuildStyleDemoEndMessage();

}  // namespace vn::app
