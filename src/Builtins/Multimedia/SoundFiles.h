#pragma once
// What the sound builtins require of a file before the system sees it, and the MCI texts of MP3
// playback. Pure; safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vn::scripting {

// The MCI alias of the one MP3 device the program opens, and its commands.
inline constexpr std::u16string_view kMp3Alias = u"VNMp3Player";
inline constexpr std::u16string_view kMp3CloseCommand = u"close VNMp3Player";
inline constexpr std::u16string_view kMp3PlayCommand = u"play VNMp3Player";

// A path the sound functions can be given as it is. A double quote would end the quoted path of the
// MCI open command and let the rest of the name add keywords of its own; a control character has no
// place in a Windows file name, and U+0000 would cut the path short in every C-string call
// (PlaySoundW too), playing another file than the one named.
bool IsPlayableSoundPath(std::u16string_view path) noexcept;

// The 12 bytes a WAV file starts with: "RIFF", the chunk size, "WAVE".
inline constexpr std::size_t kWaveHeaderSize = 12;
bool IsWaveHeader(std::span<const std::uint8_t> header) noexcept;

// open "<path>" type MPEGVideo alias VNMp3Player. Call only with a playable path.
std::u16string Mp3OpenCommand(std::u16string_view path);

}  // namespace vn::scripting
