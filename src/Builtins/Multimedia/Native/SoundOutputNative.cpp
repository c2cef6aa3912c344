/*
 * Answers questions about sound files from the real file system while refusing to play or beep.
 * One stateless object, created on first use, serves all callers.
 */
#include <filesystem>
#include <fstream>

#include "Builtins/Multimedia/SoundOutput.h"

namespace vn::scripting {
namespace {

// Files are real natively; sound is not: nothing plays, so every play and beep answers false.
class NativeSoundOutput final : public ISoundOutput {
public:
    SoundFileKind Probe(std::u16string_view path) override {
        // With an error code passed in, a failed status query does not throw; it counts as
        // Missing, like an absent file.
        std::error_code error;
        const auto status = std::filesystem::status(std::filesystem::path(std::u16string(path)), error);
        if (error || !std::filesystem::exists(status)) return SoundFileKind::Missing;
        // Links are followed, so a link to a folder is a Folder. Whatever else exists counts as
        // File.
        return std::filesystem::is_directory(status) ? SoundFileKind::Folder : SoundFileKind::File;
    }
    std::optional<std::array<std::uint8_t, kWaveHeaderSize>> ReadHeader(std::u16string_view path) override {
        std::ifstream file(std::filesystem::path(std::u16string(path)), std::ios::binary);
        std::array<std::uint8_t, kWaveHeaderSize> header{};
        // A short read sets the stream's fail state, so an 11-byte file gives nothing, as does one
        // that did not open.
        if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
        return header;
    }
    bool PlayFileAsync(std::u16string_view) override { return false; }
    bool StopPlaying() override { return true; }
    bool Beep(BeepType) override { return false; }
};

}  // namespace

ISoundOutput& PlatformSoundOutput() {
    static NativeSoundOutput output;
    return output;
}

}  // namespace vn::scripting
