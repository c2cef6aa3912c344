/*
 * Checks paths and header bytes, and builds the MCI open command, without touching a file or
 * device.
 */
#include "Builtins/Multimedia/SoundFiles.h"

#include <algorithm>

namespace vn::scripting {

// A space (0x20) passes, and so does an empty path.
bool IsPlayableSoundPath(std::u16string_view path) noexcept {
    return std::none_of(path.begin(), path.end(), [](char16_t unit) { return unit < 0x20 || unit == u'"'; });
}

// The size test guards the reads up to byte 11; bytes 4 to 7, the chunk size, are not compared.
bool IsWaveHeader(std::span<const std::uint8_t> header) noexcept {
    if (header.size() < kWaveHeaderSize) return false;
    constexpr std::uint8_t kRiff[] = {'R', 'I', 'F', 'F'};
    constexpr std::uint8_t kWave[] = {'W', 'A', 'V', 'E'};
    return std::equal(std::begin(kRiff), std::end(kRiff), header.begin()) &&
           std::equal(std::begin(kWave), std::end(kWave), header.begin() + 8);
}

std::u16string Mp3OpenCommand(std::u16string_view path) {
    std::u16string command = u"open \"";
    command.append(path);
    command.append(u"\" type MPEGVideo alias ");
    command.append(kMp3Alias);
    return command;
}

}  // namespace vn::scripting
