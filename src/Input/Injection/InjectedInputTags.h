#pragma once
// The 32-bit tags the program writes into the extra-information field of every input record it sends,
// so that its own hooks recognise their program's input. All tags share the upper 24 bits ("VNg");
// the low byte tells the kind.
#include <cstdint>

namespace vn::input {

// Every ordinary record the program sends: the hooks pass it and never start a capture on it.
inline constexpr std::uint64_t kOwnInputTag = 0x564E6731;
// A user key held back while the program typed and now given back: bit 4 set when the key was already
// down, bits 0-3 its modifier set (ctrl 1, shift 2, alt 4, win 8).
inline constexpr std::uint64_t kReplayedKeyTagBase = 0x564E6740;
inline constexpr std::uint64_t kReplayedKeyAlreadyDownBit = 0x10;
inline constexpr std::uint64_t kReplayedKeyModifierMask = 0x0F;
// Completion marker of a pending expansion boundary: the program's output for a replacement is complete.
inline constexpr std::uint64_t kCompletionMarkerTag = 0x564E6760;
// The last batch of a give-back of held-back keys arrived.
inline constexpr std::uint64_t kReplayEndMarkerTag = 0x564E6761;
// As kCompletionMarkerTag, and the replacement text was sent.
inline constexpr std::uint64_t kCompletionAppliedMarkerTag = 0x564E6762;

// A modifier pressed again after an action because the user still held it when the restore looked. The
// keyboard hook lets it through only while the user still holds that key at its place in the input
// stream: a release of the user's that came in between wins.
inline constexpr std::uint64_t kRestoredModifierTag = 0x564E6770;

// Marker records are releases of this unassigned virtual key, carrying one of the marker tags.
inline constexpr std::uint16_t kMarkerVirtualKey = 0xE8;
// Pressed and released before an Alt or Win release so that the release opens no menu.
inline constexpr std::uint16_t kMenuMaskVirtualKey = 0xFC;

constexpr bool IsReplayedKeyTag(std::uint64_t tag) {
    return (tag & ~(kReplayedKeyAlreadyDownBit | kReplayedKeyModifierMask)) == kReplayedKeyTagBase;
}
constexpr bool IsCompletionMarkerTag(std::uint64_t tag) {
    return tag == kCompletionMarkerTag || tag == kCompletionAppliedMarkerTag;
}

}  // namespace vn::input
