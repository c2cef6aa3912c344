/*
 * Answers the sound layer's questions about a file and starts or stops WAV playback, with one
 * stateless object whose file handles last for a single call.
 */
#include <windows.h>
#include <mmsystem.h>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Multimedia/SoundOutput.h"

namespace vn::scripting {
namespace {

class Win32SoundOutput final : public ISoundOutput {
public:
    SoundFileKind Probe(std::u16string_view path) override {
        const DWORD attributes = ::GetFileAttributesW(base::ToWide(path).c_str());
        // Must come before the folder test: the failure value has all bits set, so it would pass
        // for a folder. A file whose attributes can't be read counts as missing too.
        if (attributes == INVALID_FILE_ATTRIBUTES) return SoundFileKind::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SoundFileKind::Folder : SoundFileKind::File;
    }
    std::optional<std::array<std::uint8_t, kWaveHeaderSize>> ReadHeader(std::u16string_view path) override {
        // Sharing read, write and delete lets the open succeed while another program has the file
        // open for writing.
        const base::UniqueFile file(::CreateFileW(base::ToWide(path).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return std::nullopt;
        std::array<std::uint8_t, kWaveHeaderSize> header{};
        DWORD read = 0;
        // ReadFile also succeeds at the end of a file, with fewer bytes, so the count is what
        // rejects a file shorter than the header.
        if (!::ReadFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &read, nullptr) ||
            read != header.size())
            return std::nullopt;
        return header;
    }
    bool PlayFileAsync(std::u16string_view path) override {
        return ::PlaySoundW(base::ToWide(path).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
    }
    bool StopPlaying() override { return ::PlaySoundW(nullptr, nullptr, 0) != FALSE; }
    bool Beep(BeepType type) override { return ::MessageBeep(static_cast<UINT>(type)) != FALSE; }
};

}  // namespace

ISoundOutput& PlatformSoundOutput() {
    static Win32SoundOutput output;
    return output;
}

}  // namespace vn::scripting
